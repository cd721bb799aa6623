#pragma once
// Mouse reactions for plain widgets (labels used as buttons and links): a
// press of the first button, the pointer entering and leaving. The filter is
// a child of the widget it watches and goes with it.
#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>

#include <functional>

#include "venster/qt_app.h"

namespace tervalo::klik {

class MuisFilter : public QObject {
 public:
  MuisFilter(QWidget* doel, std::function<void()> bij_druk, std::function<void()> bij_binnen = {},
             std::function<void()> bij_buiten = {})
      : QObject(doel),
        druk_(std::move(bij_druk)),
        binnen_(std::move(bij_binnen)),
        buiten_(std::move(bij_buiten)) {
    doel->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    switch (ev->type()) {
      case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(ev)->button() == Qt::LeftButton && druk_) {
          // A copy: the action may delete the widget and with it this filter.
          auto actie = druk_;
          veilig("muisklik", actie);
          return true;
        }
        break;
      case QEvent::Enter:
        if (binnen_) veilig("muis binnen", binnen_);
        break;
      case QEvent::Leave:
        if (buiten_) veilig("muis buiten", buiten_);
        break;
      default:
        break;
    }
    return QObject::eventFilter(obj, ev);
  }

 private:
  std::function<void()> druk_;
  std::function<void()> binnen_;
  std::function<void()> buiten_;
};

// Attaches a MuisFilter to w (owned by w).
inline void maak_klikbaar(QWidget* w, std::function<void()> bij_druk,
                          std::function<void()> bij_binnen = {},
                          std::function<void()> bij_buiten = {}) {
  new MuisFilter(w, std::move(bij_druk), std::move(bij_binnen), std::move(bij_buiten));
}

}  // namespace tervalo::klik
