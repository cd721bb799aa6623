// The least a Qt program can be that does the floating window's job: fetch the
// day from the service over verified HTTPS with Qt Network, then show one
// borderless label bottom-right, above all windows. No settings, no schedule,
// no reminders, no panel. Its peak memory is the floor that Qt Widgets, Qt
// Network and OpenSSL set for the widget.
//
// Usage: ondergrens [URL CA_FILE]   (without them nothing is fetched: the
// floor without TLS). The window's title is "ondergrens".
#include <QApplication>
#include <QColor>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPalette>
#include <QScreen>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>

namespace {

void toon(QLabel& venster, const QString& tekst) {
  venster.setText(tekst);
  venster.adjustSize();
  const QRect scherm = venster.screen()->geometry();
  venster.move(scherm.right() - venster.width() - 10, scherm.bottom() - venster.height() - 52);
  venster.show();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel venster;
  venster.setWindowTitle(QStringLiteral("ondergrens"));
  venster.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::X11BypassWindowManagerHint);
  QPalette kleuren = venster.palette();
  kleuren.setColor(QPalette::WindowText, QColor(0xD4, 0xAF, 0x37));
  kleuren.setColor(QPalette::Window, QColor(0x0D, 0x1F, 0x17));
  venster.setPalette(kleuren);
  venster.setAutoFillBackground(true);
  venster.setContentsMargins(12, 6, 12, 6);
  const QStringList args = app.arguments();
  if (args.size() < 3) {
    toon(venster, QStringLiteral("Tervalo"));
    return app.exec();
  }
  QNetworkAccessManager net;
  QNetworkRequest verzoek(QUrl(args[1] + QStringLiteral("/api/v1/salaat?source=zarvo&lat=51.5555&lng=5.0913")));
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setCaCertificates(QSslCertificate::fromPath(args[2]));
  verzoek.setSslConfiguration(tls);
  QNetworkReply* antwoord = net.get(verzoek);
  QObject::connect(antwoord, &QNetworkReply::finished, &venster, [&venster, antwoord] {
    const QByteArray inhoud = antwoord->readAll();
    antwoord->deleteLater();
    toon(venster, inhoud.isEmpty() ? QStringLiteral("Tervalo") : QString::fromUtf8(inhoud.left(24)));
  });
  return app.exec();
}
