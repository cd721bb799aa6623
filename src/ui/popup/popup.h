#pragma once
// The popup panel: window, tab bar, quit button and placement beside the floating window.
class QWidget;

namespace tervalo {

void toggle_popup();
void sluit_popup();
void _maak_popup();
void _positie_popup(QWidget* w);
QWidget* popup_window();  // null when closed
// The open popup's times content frame (_tab_tijden), or null.
QWidget* popup_tab_tijden();

}  // namespace tervalo
