// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComparisonDialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The ratio's role in the bar column's items: a double, or nothing when A
// is 0 and there is no ratio.
constexpr int kRatioRole = Qt::UserRole + 1;
constexpr int kDiffersRole = Qt::UserRole + 2;

enum Column { kRow, kA, kB, kRatio, kBar, kColumns };

// A bar from the middle of the cell: to the right for B faster than A, to
// the left for slower, its length the ratio's logarithm, so twice and half
// as fast are equally long and fill the half cell.
class RatioBar : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    const QVariant ratio = index.data(kRatioRole);
    const QRect cell = option.rect.adjusted(4, 4, -4, -4);
    const int middle = cell.center().x();
    painter->save();
    painter->setPen(QColor(0x80, 0x80, 0x80));
    painter->drawLine(middle, option.rect.top() + 1, middle, option.rect.bottom() - 1);
    if (ratio.isValid()) {
      const double r = ratio.toDouble();
      const double half = cell.width() / 2.0;
      const double share = r > 0 ? std::clamp(std::log2(r), -1.0, 1.0) : -1.0;
      const int length = static_cast<int>(std::lround(share * half));
      QRect bar(middle, cell.top(), length, cell.height());
      bar = bar.normalized();
      if (bar.width() == 0) bar.setWidth(1);
      const bool differs = index.data(kDiffersRole).toBool();
      QColor colour = r >= 1.0 ? QColor(0x2e, 0x8b, 0x57) : QColor(0xc0, 0x39, 0x2b);
      if (!differs) colour = colour.lighter(150);
      painter->fillRect(bar, colour);
    }
    painter->restore();
  }
};

QString Figure(double v) {
  return v == std::floor(v) ? QString::number(v, 'f', 0) : QString::number(v, 'f', 1);
}

QString Heading(const char* letter, const results::ResultSummary& s) {
  QString text = QString::fromLatin1(letter) + QStringLiteral(": ") +
                 QString::fromStdString(s.name) + QStringLiteral(" (") +
                 QString::fromStdString(s.time);
  if (!s.processor.empty()) text += QStringLiteral(", ") + QString::fromStdString(s.processor);
  return text + QStringLiteral(")");
}

}  // namespace

ComparisonDialog::ComparisonDialog(const results::Comparison& c, QWidget* parent)
    : QDialog(parent), table_(new QTableWidget(static_cast<int>(c.rows.size()), kColumns, this)) {
  setObjectName(QStringLiteral("ComparisonDialog"));
  setWindowTitle(QStringLiteral("Velistra M. C. - comparison"));
  auto* layout = new QVBoxLayout(this);
  for (const QString& heading : {Heading("A", c.a), Heading("B", c.b)}) {
    auto* label = new QLabel(heading, this);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
  }

  table_->setObjectName(QStringLiteral("ComparisonTable"));
  table_->setHorizontalHeaderLabels({QStringLiteral("Row"), QStringLiteral("A"),
                                     QStringLiteral("B"), QStringLiteral("B/A"), QString()});
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  table_->setItemDelegateForColumn(kBar, new RatioBar(table_));
  bool judged = false;
  for (int i = 0; i < table_->rowCount(); ++i) {
    const results::ComparedRow& row = c.rows[static_cast<std::size_t>(i)];
    const bool differs = row.differs.value_or(false);
    judged = judged || row.differs.has_value();
    const auto put = [&](int column, const QString& text, Qt::Alignment align) {
      auto* item = new QTableWidgetItem(text);
      item->setTextAlignment(align | Qt::AlignVCenter);
      if (differs) {
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
      }
      table_->setItem(i, column, item);
      return item;
    };
    put(kRow, QString::fromStdString(row.name), Qt::AlignLeft);
    put(kA, Figure(row.a), Qt::AlignRight);
    put(kB, Figure(row.b), Qt::AlignRight);
    put(kRatio,
        (row.ratio ? QString::number(*row.ratio, 'f', 3) : QStringLiteral("-")) +
            (differs ? QStringLiteral(" *") : QString()),
        Qt::AlignRight);
    QTableWidgetItem* bar = put(kBar, QString(), Qt::AlignLeft);
    if (row.ratio) bar->setData(kRatioRole, *row.ratio);
    bar->setData(kDiffersRole, differs);
  }
  table_->resizeColumnsToContents();
  table_->resizeRowsToContents();
  table_->horizontalHeader()->setStretchLastSection(true);
  // Every row in sight: the table is as tall as its rows.
  const int frame = 2 * table_->frameWidth();
  table_->setMinimumHeight(table_->horizontalHeader()->height() +
                           table_->verticalHeader()->length() + frame);
  int width = frame + 160;  // the bars' column
  for (int col = 0; col < kBar; ++col) width += table_->columnWidth(col);
  table_->setMinimumWidth(width);
  layout->addWidget(table_);

  auto* note = new QLabel(
      judged ? QStringLiteral("* differs by more than the rows' own spread over repeated runs")
             : QStringLiteral("Differences are judged only when both results carry a spread "
                              "(velistra-report --bench --repeat N)"),
      this);
  note->setWordWrap(true);
  layout->addWidget(note);
  resize(sizeHint());
}
