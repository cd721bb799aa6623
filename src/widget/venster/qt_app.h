#pragma once
// The program's QApplication and the guard that keeps exceptions out of the event loop.
#include <QApplication>

#include <exception>
#include <memory>
#include <iostream>
#include <string>
#include <utility>

namespace tervalo {

// Runs f; an exception it throws is printed on stderr (with `wat` naming the
// handler) and goes no further. For every handler the event loop calls.
template <class F>
void veilig(const char* wat, F&& f) noexcept {
  try {
    std::forward<F>(f)();
  } catch (const std::exception& e) {
    std::cerr << "tervalo-widget: fout in " << wat << ": " << e.what() << std::endl;
  } catch (...) {
    std::cerr << "tervalo-widget: onbekende fout in " << wat << std::endl;
  }
}

// QApplication whose notify() stops any exception that a handler let through:
// it is reported on stderr and the event counts as not handled.
class TervaloApp : public QApplication {
 public:
  TervaloApp(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* ontvanger, QEvent* gebeurtenis) override;
};

// The environment the GUI needs, set before any other thread starts (setenv
// races with getenv): geometry in screen pixels unless the user asked for
// scaling. For this process alone: the programs it starts get the user's.
void zet_gui_omgeving();

// The application of the floating window and its panel, always on X11, also
// in a Wayland session (through XWayland), since the floating window places
// itself: chosen by the application's own arguments, so that the programs it
// starts (the browser, notify-send) get the user's environment. The display
// must be reachable (x_display_bereikbaar), or Qt aborts.
std::unique_ptr<TervaloApp> maak_app();

// The bare application object Qt Network needs where no window is shown: the
// command line's schedule, and the first exchange at start-up, before the
// application of the windows (one application object at a time).
std::unique_ptr<QCoreApplication> maak_kern_app();

// Whether an X display can be opened (with libxcb, loaded at run time so that
// no X library is linked for it). On failure `reden` says why.
bool x_display_bereikbaar(std::string& reden);

}  // namespace tervalo
