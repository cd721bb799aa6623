#include "ui/popup/instellingen_tab.h"

#include <QVBoxLayout>
#include <QWidget>

namespace tervalo {

void _vul_instellingen_tab(QWidget* frame, std::function<void()> ga_naar_tijden, QWidget* popup_win) {
  (void)ga_naar_tijden;
  (void)popup_win;
  if (!frame) return;
  if (!frame->layout()) new QVBoxLayout(frame);
}

}  // namespace tervalo
