// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComparisonDialog.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Disturbance.h"
#include "PrintableText.h"

namespace {

// A text a result file gave, as one line of the dialog's own (see
// platform::OneLineText); `limit` characters at most.
QString FromFile(const std::string& text, std::size_t limit = platform::kUntrustedTextLimit) {
  return QString::fromStdString(platform::OneLineText(text, limit));
}

// The ratio's role in the bar column's items: a double, or nothing when A
// is 0 and there is no ratio.
constexpr int kRatioRole = Qt::UserRole + 1;
constexpr int kDiffersRole = Qt::UserRole + 2;
constexpr int kDisturbedRole = Qt::UserRole + 3;

enum Column { kRow, kA, kB, kRatio, kBar, kColumns };

// What marks a figure from a disturbed row.
const QString kDisturbedMark = QStringLiteral(" \u2020");

// Room the window manager's frame and the screen's edge keep from the
// dialog, in pixels.
constexpr int kScreenMargin = 40;

// A bar from the middle of the cell: to the right for B faster than A, to
// the left for slower. Its length is the ratio's logarithm against the
// largest ratio in the table (BarShare), so 0.1 and 0.5 stand apart; thin
// marks stand at twice and half, and at ten times and a tenth when the
// scale reaches them. A row that was disturbed in either result is
// hatched: its figure is not the machine's own.
class RatioBar : public QStyledItemDelegate {
 public:
  RatioBar(double span, QObject* parent) : QStyledItemDelegate(parent), span_(span) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    const QVariant ratio = index.data(kRatioRole);
    const QRect cell = option.rect.adjusted(4, 4, -4, -4);
    const int middle = cell.center().x();
    const double half = cell.width() / 2.0;
    painter->save();
    painter->setPen(QColor(0xd0, 0xd0, 0xd0));
    for (const double step : {2.0, 10.0}) {
      if (step > span_) break;
      for (const double r : {step, 1 / step}) {
        const int x = middle + static_cast<int>(std::lround(results::BarShare(r, span_) * half));
        painter->drawLine(x, option.rect.top() + 1, x, option.rect.bottom() - 1);
      }
    }
    painter->setPen(QColor(0x80, 0x80, 0x80));
    painter->drawLine(middle, option.rect.top() + 1, middle, option.rect.bottom() - 1);
    if (ratio.isValid()) {
      const double r = ratio.toDouble();
      const int length = static_cast<int>(std::lround(results::BarShare(r, span_) * half));
      QRect bar(middle, cell.top(), length, cell.height());
      bar = bar.normalized();
      if (bar.width() == 0) bar.setWidth(1);
      const bool differs = index.data(kDiffersRole).toBool();
      QColor colour = r >= 1.0 ? QColor(0x2e, 0x8b, 0x57) : QColor(0xc0, 0x39, 0x2b);
      if (!differs) colour = colour.lighter(150);
      if (index.data(kDisturbedRole).toBool()) {
        painter->fillRect(bar, colour.lighter(170));
        painter->fillRect(bar, QBrush(colour, Qt::BDiagPattern));
      } else {
        painter->fillRect(bar, colour);
      }
    }
    painter->restore();
  }

 private:
  double span_;
};

QString Figure(double v) {
  return v == std::floor(v) ? QString::number(v, 'f', 0) : QString::number(v, 'f', 1);
}

// "2", "6.57": the scale's end in the bar column's heading.
QString SpanText(double span) {
  return span == std::floor(span) ? QString::number(span, 'f', 0)
                                  : QString::number(span, 'f', span < 10 ? 2 : 1);
}

// "A: name (time, processor)" with the name shortened in the middle to fit
// `width` pixels; the rest of the heading is kept whole.
QString ElidedHeading(const char* letter, const results::ResultSummary& s,
                      const QFontMetrics& metrics, int width) {
  const QString prefix = QString::fromLatin1(letter) + QStringLiteral(": ");
  QString suffix = QStringLiteral(" (") + FromFile(s.time);
  if (!s.processor.empty()) suffix += QStringLiteral(", ") + FromFile(s.processor);
  suffix += QStringLiteral(")");
  const int room = std::max(width - metrics.horizontalAdvance(prefix + suffix), 120);
  // The file's name is the user's own: shortened only to fit.
  return prefix + metrics.elidedText(FromFile(s.name, std::string::npos), Qt::ElideMiddle, room) +
         suffix;
}

QString WholeHeading(const char* letter, const results::ResultSummary& s) {
  QString text = QString::fromLatin1(letter) + QStringLiteral(": ") +
                 FromFile(s.name, std::string::npos) + QStringLiteral(" (") + FromFile(s.time);
  if (!s.processor.empty()) text += QStringLiteral(", ") + FromFile(s.processor);
  return text + QStringLiteral(")");
}

}  // namespace

ComparisonDialog::ComparisonDialog(const results::Comparison& c, QWidget* parent)
    : QDialog(parent), table_(new QTableWidget(static_cast<int>(c.rows.size()), kColumns, this)) {
  setObjectName(QStringLiteral("ComparisonDialog"));
  setWindowTitle(QStringLiteral("Velistra M. C. - comparison"));
  QScreen* screen = parent != nullptr && parent->screen() != nullptr
                        ? parent->screen()
                        : QGuiApplication::primaryScreen();
  const QRect available = screen->availableGeometry();
  auto* layout = new QVBoxLayout(this);
  const QMargins margins = layout->contentsMargins();
  // The widest the dialog's contents may be.
  const int widest = available.width() - kScreenMargin - margins.left() - margins.right();

  const double span = results::BarSpan(c.rows);
  table_->setObjectName(QStringLiteral("ComparisonTable"));
  table_->setHorizontalHeaderLabels(
      {QStringLiteral("Row"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("B/A"),
       QStringLiteral("1/%1 \u2026 1 \u2026 %1").arg(SpanText(span))});
  table_->horizontalHeaderItem(kBar)->setToolTip(
      QStringLiteral("B/A on a logarithmic scale: the bar's ends stand at %1 times and 1/%1 "
                     "(the largest ratio shown); thin marks at twice and half (and ten times "
                     "and a tenth)")
          .arg(SpanText(span)));
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  table_->setItemDelegateForColumn(kBar, new RatioBar(span, table_));
  bool judged = false;
  bool disturbed_any = false;
  bool core_types_differ_any = false;
  const QString disturbed_tip =
      QStringLiteral(
          "Disturbed: in this result the row lost more than %1% of its time to other "
          "programs or the host; a score, when any of its rows did")
          .arg(Figure(bench::kDisturbedShare * 100));
  for (int i = 0; i < table_->rowCount(); ++i) {
    const results::ComparedRow& row = c.rows[static_cast<std::size_t>(i)];
    const bool differs = row.differs.value_or(false);
    judged = judged || row.differs.has_value();
    disturbed_any = disturbed_any || row.a_disturbed || row.b_disturbed;
    // The group scores and the total, below the timed rows.
    const bool score = i >= static_cast<int>(bench::kTimedRows);
    const auto put = [&](int column, const QString& text, Qt::Alignment align) {
      auto* item = new QTableWidgetItem(text);
      item->setTextAlignment(align | Qt::AlignVCenter);
      if (differs) {
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
      }
      if (score) item->setBackground(palette().alternateBase());
      table_->setItem(i, column, item);
      return item;
    };
    put(kRow, FromFile(row.name), Qt::AlignLeft);
    const auto figure = [&](int column, const std::optional<double>& value, bool disturbed) {
      QTableWidgetItem* item = put(
          column,
          (value ? Figure(*value) : QStringLiteral("-")) + (disturbed ? kDisturbedMark : QString()),
          Qt::AlignRight);
      if (disturbed) item->setToolTip(disturbed_tip);
    };
    figure(kA, row.a, row.a_disturbed);
    figure(kB, row.b, row.b_disturbed);
    QTableWidgetItem* ratio =
        put(kRatio,
            (row.ratio ? QString::number(*row.ratio, 'f', 3) : QStringLiteral("-")) +
                (differs ? QStringLiteral(" *") : QString()) +
                (row.core_types_differ ? QStringLiteral(" !") : QString()),
            Qt::AlignRight);
    if (row.core_types_differ) {
      core_types_differ_any = true;
      ratio->setToolTip(QStringLiteral("A ran on a%1 core, B on a%2 core: the marks compare the "
                                       "cores, not the machines")
                            .arg(row.a_core_type == "efficiency" ? QStringLiteral("n efficiency")
                                                                 : QStringLiteral(" performance"),
                                 row.b_core_type == "efficiency" ? QStringLiteral("n efficiency")
                                                                 : QStringLiteral(" performance")));
    }
    QTableWidgetItem* bar = put(kBar, QString(), Qt::AlignLeft);
    if (row.ratio) bar->setData(kRatioRole, *row.ratio);
    bar->setData(kDiffersRole, differs);
    bar->setData(kDisturbedRole, row.a_disturbed || row.b_disturbed);
  }
  table_->resizeColumnsToContents();
  table_->resizeRowsToContents();
  table_->horizontalHeader()->setStretchLastSection(true);
  const int frame = 2 * table_->frameWidth();
  int width = frame + std::max(200, table_->horizontalHeader()->sectionSizeHint(kBar));
  for (int col = 0; col < kBar; ++col) width += table_->columnWidth(col);
  width = std::min(width, widest);
  table_->setMinimumWidth(width);

  // The headings take the table's width, or more up to the screen's, and
  // shorten the file names to what is left, measured in the labels' own
  // font (which the dialog's parent may have set).
  const results::ResultSummary* sides[2] = {&c.a, &c.b};
  for (int side = 0; side < 2; ++side) {
    const char* letter = side == 0 ? "A" : "B";
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("Heading%1").arg(QLatin1String(letter)));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setToolTip(WholeHeading(letter, *sides[side]));
    label->setAccessibleDescription(WholeHeading(letter, *sides[side]));
    label->ensurePolished();
    layout->addWidget(label);
    headings_[side] = label;
  }
  const QFontMetrics metrics = headings_[0]->fontMetrics();
  int heading_width = width;
  for (int side = 0; side < 2; ++side)
    heading_width =
        std::max(heading_width, metrics.horizontalAdvance(headings_[side]->toolTip()) + 4);
  heading_width = std::min(heading_width, widest);
  for (int side = 0; side < 2; ++side)
    headings_[side]->setText(
        ElidedHeading(side == 0 ? "A" : "B", *sides[side], metrics, heading_width - 4));

  // Every row in sight when the screen is tall enough; otherwise the table
  // scrolls.
  const int full_height =
      table_->horizontalHeader()->height() + table_->verticalHeader()->length() + frame;
  table_->setMinimumHeight(std::min(full_height, available.height() * 2 / 3));
  layout->addWidget(table_);

  QString note_text =
      judged ? QStringLiteral("* differs by more than the rows' own spread over repeated runs")
             : QStringLiteral(
                   "Differences are judged only when both results carry a spread "
                   "(velistra-report --bench --repeat N)");
  if (disturbed_any)
    note_text += QStringLiteral("\n\u2020 ") + disturbed_tip + QStringLiteral(" (hatched bar)");
  if (core_types_differ_any)
    note_text += QStringLiteral(
        "\n! the row ran on different kinds of core in A and B (a performance and an "
        "efficiency core)");
  auto* note = new QLabel(note_text, this);
  note->setObjectName(QStringLiteral("ComparisonNote"));
  note->setWordWrap(true);
  layout->addWidget(note);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // Sized to its contents, within the screen.
  setMaximumWidth(available.width() - kScreenMargin);
  const QSize wanted = sizeHint();
  resize(std::min(wanted.width(), available.width() - kScreenMargin),
         std::min(wanted.height(), available.height() - kScreenMargin));
}
