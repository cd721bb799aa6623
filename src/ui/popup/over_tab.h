#pragma once
class QWidget;
namespace tervalo {
void _vul_over_tab(QWidget* frame);
}  // namespace tervalo
