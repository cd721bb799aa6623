#include "ui/popup/tijden_tab.h"

#include <QWidget>

namespace tervalo {

void _vul_tijden_tab(QWidget* frame) { (void)frame; }

}  // namespace tervalo
