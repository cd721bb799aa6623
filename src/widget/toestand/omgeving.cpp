/*
 * Sets environment variables for this process while remembering their names, so that the programs
 * it starts get an environment without them. The list only grows, and its mutex guards the list,
 * not the environment itself.
 */
#include "toestand/omgeving.h"

#include <QProcess>

#include <mutex>
#include <vector>

namespace tervalo {
namespace {

std::mutex g_mutex;
std::vector<QString> g_eigen;  // names set for this process alone

}  // namespace

void zet_eigen_omgeving(const char* naam, const char* waarde, std::initializer_list<const char*> tenzij) {
  // Returning before the name is recorded matters: a value the user set must still reach the
  // started programs.
  if (qEnvironmentVariableIsSet(naam)) return;
  for (const char* ander : tenzij)
    if (qEnvironmentVariableIsSet(ander)) return;
  qputenv(naam, waarde);
  std::lock_guard<std::mutex> hold(g_mutex);
  g_eigen.push_back(QString::fromLatin1(naam));
}

QProcessEnvironment kind_omgeving() {
  QProcessEnvironment omgeving = QProcessEnvironment::systemEnvironment();
  std::lock_guard<std::mutex> hold(g_mutex);
  for (const QString& naam : g_eigen) omgeving.remove(naam);
  return omgeving;
}

bool start_los(const QString& programma, const QStringList& argumenten) {
  QProcess p;
  p.setProgram(programma);
  p.setArguments(argumenten);
  p.setProcessEnvironment(kind_omgeving());
  p.setStandardInputFile(QProcess::nullDevice());
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardErrorFile(QProcess::nullDevice());
  return p.startDetached();
}

}  // namespace tervalo
