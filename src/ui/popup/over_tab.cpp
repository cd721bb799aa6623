/*
 * Takes the tab's frame and leaves it exactly as it was.
 */
#include "ui/popup/over_tab.h"

#include <QWidget>

namespace tervalo {

void _vul_over_tab(QWidget* frame) { (void)frame; }

}  // namespace tervalo
