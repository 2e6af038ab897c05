// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtScreen.h"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QStatusBar>
#include <cstdio>
#include <cstdlib>
#include <memory>

using platform::Control;
using platform::kAllControls;

QtScreen::QtScreen(QWidget* main_window, QWidget* splash) : root_(main_window) {
  for (const Control c : kAllControls) {
    const auto full_name = platform::ControlName(c);
    const QString name = QString::fromLatin1(full_name.data(), qsizetype(full_name.size()));
    QWidget* w = nullptr;
    if (name == QLatin1String("Form2"))
      w = splash;
    else if (name.startsWith(QLatin1String("Form2")))
      w = splash->findChild<QWidget*>(name.mid(5));
    else
      w = main_window->findChild<QWidget*>(name);
    if (w == nullptr) {
      std::fprintf(stderr, "window has no control %.*s\n", int(full_name.size()), full_name.data());
      std::abort();
    }
    widgets_[c] = w;
  }
}

QWidget* QtScreen::Widget(Control c) const {
  return widgets_.at(c);
}

void QtScreen::SetText(Control c, std::string text) {
  QWidget* w = Widget(c);
  const QString t = QString::fromStdString(text);
  if (auto* label = qobject_cast<QLabel*>(w))
    label->setText(t);
  else if (auto* box = qobject_cast<QGroupBox*>(w))
    box->setTitle(t);
  else if (auto* bar = qobject_cast<QStatusBar*>(w))
    bar->showMessage(t);
  else if (auto* button = qobject_cast<QAbstractButton*>(w))
    button->setText(t);
}

std::string QtScreen::Text(Control c) const {
  QWidget* w = Widget(c);
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text().toStdString();
  if (auto* box = qobject_cast<QGroupBox*>(w)) return box->title().toStdString();
  if (auto* bar = qobject_cast<QStatusBar*>(w)) return bar->currentMessage().toStdString();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text().toStdString();
  return {};
}

bool QtScreen::IsChecked(Control c) const {
  auto* button = qobject_cast<QAbstractButton*>(Widget(c));
  return button != nullptr && button->isChecked();
}

void QtScreen::SetTextColor(Control c, platform::TextColor color) {
  QWidget* w = Widget(c);
  // The window is styled by style sheets, so the colour is one too, added to
  // whatever sheet the form gave the widget.
  const auto it = own_style_.try_emplace(c, w->styleSheet()).first;
  if (color == platform::TextColor::kRed)
    w->setStyleSheet(it->second + QStringLiteral(" color: red;"));
  else
    w->setStyleSheet(it->second);
}

void QtScreen::SetHint(Control c, std::string text) {
  Widget(c)->setToolTip(QString::fromStdString(text));
}

void QtScreen::SetPicture(Control c, const platform::Picture& picture) {
  auto* label = qobject_cast<QLabel*>(Widget(c));
  if (label == nullptr) return;
  QImage image(picture.width, picture.height, QImage::Format_RGB32);
  for (int y = 0; y < picture.height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < picture.width; ++x) line[x] = 0xFF000000u | picture.At(x, y);
  }
  label->setPixmap(QPixmap::fromImage(image));
}

void QtScreen::SetVisible(Control c, bool visible) {
  Widget(c)->setVisible(visible);
}

void QtScreen::Pump() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtScreen::Post(std::function<void()> request) {
  // Queued: runs on the window's thread at its next event processing; the
  // caller never waits. A request that outlives the window is dropped with it.
  if (root_ == nullptr) return;
  // Qt's event queue orders the worker's request before the window's call
  // of it, through a lock ThreadSanitizer cannot see (Qt is not built for
  // it); the hand-off is told to it here, so a race inside the request
  // itself is still reported.
  auto handoff = std::make_shared<std::function<void()>>(std::move(request));
#if defined(__SANITIZE_THREAD__)
  __tsan_release(handoff.get());
#endif
  QMetaObject::invokeMethod(
      root_.data(),
      [handoff] {
#if defined(__SANITIZE_THREAD__)
        __tsan_acquire(handoff.get());
#endif
        (*handoff)();
      },
      Qt::QueuedConnection);
}
