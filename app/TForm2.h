// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The splash window: borderless, centred, shown alone while the start-up
// measurements run. Once hidden it gives back its picture and its window
// (about 0.5 MB with the window's buffer); shown again, it takes them anew.

#include <QWidget>
#include <memory>

namespace Ui {
class TForm2;
}

class TForm2 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);
  ~TForm2() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void FormCreate();
  std::unique_ptr<Ui::TForm2> ui_;
};
