#pragma once
#include <functional>
class QWidget;
namespace tervalo {
// Builds the settings tab into frame. ga_naar_tijden shows the popup's times
// tab; popup_win is the popup window (may be null).
void _vul_instellingen_tab(QWidget* frame, std::function<void()> ga_naar_tijden, QWidget* popup_win);
}  // namespace tervalo
