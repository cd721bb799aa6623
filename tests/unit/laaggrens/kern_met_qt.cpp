// Must not build: the shared logic does not see Qt.
#include <QObject>

int laaggrens_qt() { return 0; }
