#include "venster/qt_app.h"

#include <dlfcn.h>

#include <cstdlib>

#include "toestand/omgeving.h"

namespace tervalo {

bool TervaloApp::notify(QObject* ontvanger, QEvent* gebeurtenis) {
  try {
    return QApplication::notify(ontvanger, gebeurtenis);
  } catch (const std::exception& e) {
    std::cerr << "tervalo-widget: fout tijdens gebeurtenis: " << e.what() << std::endl;
  } catch (...) {
    std::cerr << "tervalo-widget: onbekende fout tijdens gebeurtenis" << std::endl;
  }
  return false;
}

void zet_gui_omgeving() {
  zet_eigen_omgeving("QT_ENABLE_HIGHDPI_SCALING", "0", {"QT_SCALE_FACTOR"});
}

namespace {

// Qt keeps a reference to argc and the argv pointers for the application's
// life. "-platform xcb" wins over QT_QPA_PLATFORM, for this process alone.
int app_argc = 1;
char app_naam[] = "tervalo-widget";
char* app_argv[] = {app_naam, nullptr};
int gui_argc = 3;
char platform_optie[] = "-platform";
char platform_xcb[] = "xcb";
char* gui_argv[] = {app_naam, platform_optie, platform_xcb, nullptr};

}  // namespace

std::unique_ptr<TervaloApp> maak_app() {
  auto app = std::make_unique<TervaloApp>(gui_argc, gui_argv);
  app->setQuitOnLastWindowClosed(false);  // the panel closing never ends the program
  return app;
}

std::unique_ptr<QCoreApplication> maak_kern_app() {
  return std::make_unique<QCoreApplication>(app_argc, app_argv);
}

bool x_display_bereikbaar(std::string& reden) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    reden = "DISPLAY is niet gezet";
    return false;
  }
  // Qt's xcb plugin ends the process with qFatal (abort, core dump) when it
  // cannot connect, so try the same connection first.
  void* lib = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    const char* fout = dlerror();
    reden = std::string("libxcb.so.1 kan niet worden geladen: ") + (fout ? fout : "?");
    return false;
  }
  using Verbind = void* (*)(const char*, int*);
  using HeeftFout = int (*)(void*);
  using Verbreek = void (*)(void*);
  auto verbind = reinterpret_cast<Verbind>(dlsym(lib, "xcb_connect"));
  auto heeft_fout = reinterpret_cast<HeeftFout>(dlsym(lib, "xcb_connection_has_error"));
  auto verbreek = reinterpret_cast<Verbreek>(dlsym(lib, "xcb_disconnect"));
  bool ok = false;
  if (verbind == nullptr || heeft_fout == nullptr || verbreek == nullptr) {
    reden = "libxcb.so.1 mist xcb_connect";
  } else {
    void* verbinding = verbind(nullptr, nullptr);  // uses DISPLAY, like Qt
    ok = verbinding != nullptr && heeft_fout(verbinding) == 0;
    if (verbinding != nullptr) verbreek(verbinding);
    if (!ok) reden = std::string("het X-display \"") + display + "\" kan niet worden geopend";
  }
  dlclose(lib);
  return ok;
}

}  // namespace tervalo
