#pragma once
class QWidget;
namespace tervalo {
// Builds the times tab into frame (its previous contents are destroyed first).
void _vul_tijden_tab(QWidget* frame);
}  // namespace tervalo
