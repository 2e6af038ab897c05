// SPDX-License-Identifier: GPL-3.0-or-later
#include "TForm2.h"

#include <QGuiApplication>
#include <QScreen>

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

void TForm2::FormCreate() {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const WindowPosition pos = CentredPosition(screen.width(), screen.height(), width(), height());
  move(pos.left, pos.top);
}
