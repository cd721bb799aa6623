#pragma once
// The environment of the programs the widget starts (notify-send, the
// browser): the user's own. What the program sets for Qt in itself alone
// stays out of it.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace tervalo {

// Sets `naam` to `waarde` for this process, unless the user set it or any of
// `tenzij`; the programs it starts do not inherit it. Call before any other
// thread exists (setenv races with getenv).
void zet_eigen_omgeving(const char* naam, const char* waarde, std::initializer_list<const char*> tenzij = {});

// This process's environment without what zet_eigen_omgeving set.
QProcessEnvironment kind_omgeving();

// Starts `programma` (a path) with `argumenten` one by one, without a shell,
// detached (Qt reaps the short-lived intermediate process), in kind_omgeving(),
// its input and output on the null device. False when it could not be started.
bool start_los(const QString& programma, const QStringList& argumenten);

}  // namespace tervalo
