#pragma once
// The popup panel: window, tab bar, quit button and placement beside the floating window.
#include <string>

class QWidget;

namespace tervalo {

void toggle_popup();
void sluit_popup();
void _maak_popup();
void _positie_popup(QWidget* w);
// Re-places popup window w 10 ms from now, once pending layout work has been
// done (after a change of its content's size); nothing if w is gone by then.
void herplaats_popup_later(QWidget* w);
QWidget* popup_window();  // null when closed
// The open popup's times content frame (_tab_tijden), or null.
QWidget* popup_tab_tijden();

// Shows tab "tijden", "instellingen" or "over" of popup window w (one content
// frame shown, the labels recoloured) and re-places w 10 ms later. Does
// nothing when w is null or not a popup; an unknown identifier is ignored.
void toon_tab(QWidget* w, const std::string& tab);

// Object names of the popup's parts, so they can be found with findChild:
// content frames "tab_tijden", "tab_instellingen", "tab_over"; tab labels
// "tablabel_tijden", "tablabel_instellingen", "tablabel_over"; the title
// "popup_titel", the close mark "sluitteken", the quit button "afsluitknop".

}  // namespace tervalo
