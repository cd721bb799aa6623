#pragma once
// The popup panel: window, header with the close mark, tab bar, the three tabs,
// the quit button, and its placement beside the floating window.
#include <QWidget>

#include <array>
#include <string>

class QFrame;
class QLabel;

namespace tervalo {

class OverlayVenster;
class TijdenTab;

// One popup, built anew each time it opens and thrown away when it closes.
// Its window is owned by the floating window and goes with it.
//
// Object names for tests: the content frames "tab_tijden", "tab_instellingen",
// "tab_over"; the tab labels "tablabel_tijden", "tablabel_instellingen",
// "tablabel_over"; the title "popup_titel", the close mark "sluitteken", the
// quit button "afsluitknop"; the frames "popup_rand", "popup_binnen",
// "popup_kop", "popup_tabbalk", "popup_voet".
class PopupVenster : public QWidget {
  Q_OBJECT

 public:
  // Builds the popup beside `overlay`, on the times tab, and shows it.
  explicit PopupVenster(OverlayVenster* overlay);

  // The floating window it belongs to.
  OverlayVenster* overlay() const { return overlay_; }

  // Shows tab "tijden", "instellingen" or "over" (its content frame shown,
  // the labels recoloured) and re-places the popup 10 ms later. An unknown
  // identifier is ignored.
  void toon_tab(const std::string& tab);

  // Re-places the popup 10 ms from now, once pending layout work has been
  // done (after a change of its contents' size); nothing if it is gone by then.
  void herplaats_later();

 signals:
  // The close mark was pressed.
  void sluiten_gevraagd();
  // The quit button was pressed.
  void afsluiten_gevraagd();

 private:
  QFrame* maak_kop(QWidget* ouder);
  QFrame* maak_tabbalk(QWidget* ouder);
  void maak_tabs(QWidget* ouder);
  QFrame* maak_voet(QWidget* ouder);

  // After a save of the settings: the times tab (rebuilt by then) shown.
  void na_opslaan();
  void positie_popup();

  OverlayVenster* overlay_;
  std::array<QFrame*, 3> tabs_{};       // content frames: times, settings, about
  std::array<QLabel*, 3> tablabels_{};  // their labels in the tab bar, in the same order
  TijdenTab* tab_tijden_ = nullptr;     // the times tab
  QLabel* sluitteken_ = nullptr;
};

}  // namespace tervalo
