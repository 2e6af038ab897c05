// SPDX-License-Identifier: GPL-3.0-or-later
#include "TForm2.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include "Centring.h"
#include "Pictures.h"
#include "ui_TForm2.h"

TForm2::TForm2(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), ui_(new Ui::TForm2) {
  ui_->setupUi(this);
  setFixedSize(274, 201);
  ui_->Image1->setPixmap(SplashPicture());
  FormCreate();
}

TForm2::~TForm2() = default;

void TForm2::showEvent(QShowEvent* event) {
  if (ui_->Image1->pixmap().isNull()) ui_->Image1->setPixmap(SplashPicture());
  QWidget::showEvent(event);
}

// Hidden, the splash keeps nothing the process would carry for the rest of
// its life: the picture goes, and so does the native window with its
// backing store (Qt makes a new one should the splash be shown again). Done
// from the event loop, once the hide is over.
void TForm2::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (event->spontaneous()) return;  // minimised by the window manager, not hidden
  QTimer::singleShot(0, this, [this] {
    if (isVisible()) return;
    ui_->Image1->setPixmap(QPixmap());
    destroy();
  });
}

void TForm2::FormCreate() {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const WindowPosition pos = CentredPosition(screen.width(), screen.height(), width(), height());
  move(pos.left, pos.top);
}
