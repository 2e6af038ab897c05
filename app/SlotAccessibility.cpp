// SPDX-License-Identifier: GPL-3.0-or-later
#include "SlotAccessibility.h"

#include <QAccessibleWidget>
#include <QCheckBox>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "DiagnosticRows.h"
#include "InfoPages.h"
#include "RowTable.h"

namespace {

// Each value slot and the label(s) that caption it, by objectName. Two
// labels make one caption where the window draws a large "e" after "Digit".
// A slot without a caption label has a name of its own.
struct SlotCaption {
  std::string slot;
  std::vector<std::string> captions;
  std::string name;
};

// The " Diagnostic " page's status line: the run's progress, the tests'
// error counts, the elapsed time.
constexpr const char* kStatusLineSlot = "Label64";
constexpr const char* kStatusLineName = "Diagnostic status";
// "Repeat checked": what the box does, said in full.
constexpr const char* kRepeatBox = "CheckBox5";
constexpr const char* kRepeatBoxName = "Repeat the checked tests until stopped";

// "Label41 Label42" as its two names.
std::vector<std::string> Names(std::string_view names) {
  std::vector<std::string> out;
  while (!names.empty()) {
    const std::size_t blank = names.find(' ');
    out.emplace_back(names.substr(0, blank));
    names.remove_prefix(blank == std::string_view::npos ? names.size() : blank + 1);
  }
  return out;
}

std::string SlotName(platform::Control c) {
  return std::string(platform::ControlName(c));
}

std::vector<SlotCaption> BuildSlotCaptions() {
  std::vector<SlotCaption> table;
  // CPU Info and Ram Info as the pages' tables have them (the share under
  // the graph has no caption label).
  const auto add_page = [&table](const auto& page) {
    for (const sysinfo::PageSlot& slot : page)
      if (slot.caption_labels.empty())  // the share under the graph: named by its caption
        table.push_back({SlotName(slot.control), {}, std::string(slot.caption)});
      else
        table.push_back({SlotName(slot.control), Names(slot.caption_labels), {}});
  };
  add_page(sysinfo::kCpuInfoPage);
  add_page(sysinfo::kRamInfoPage);
  // CPU Benchmark: the rows, then the results, as the row table has them.
  for (const bench::RowDescription& row : bench::kRowTable)
    table.push_back({SlotName(row.slot), Names(row.caption_labels), {}});
  for (const bench::GroupDescription& group : bench::kGroupTable)
    table.push_back({SlotName(group.score_slot), Names(group.score_label), {}});
  table.push_back({SlotName(bench::kTotalScoreSlot), Names(bench::kTotalScoreLabel), {}});
  // Diagnostic: the rows as the row table has them, then the status line.
  for (const diag::RowDescription& row : diag::kRowTable)
    table.push_back({SlotName(row.slot), Names(row.caption_label), {}});
  table.push_back({kStatusLineSlot, {}, kStatusLineName});
  return table;
}

const std::vector<SlotCaption>& SlotCaptions() {
  static const std::vector<SlotCaption> table = BuildSlotCaptions();
  return table;
}

const SlotCaption* EntryOf(const QObject& slot) {
  const QByteArray name = slot.objectName().toLatin1();
  for (const SlotCaption& entry : SlotCaptions())
    if (name == entry.slot.c_str()) return &entry;
  return nullptr;
}

// The caption labels whose buddy is the slot, left to right.
std::vector<const QLabel*> CaptionsOf(const QWidget* slot) {
  std::vector<const QLabel*> captions;
  if (slot->parentWidget() == nullptr) return captions;
  for (const QLabel* label :
       slot->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    if (label->buddy() == slot) captions.push_back(label);
  std::sort(captions.begin(), captions.end(),
            [](const QLabel* a, const QLabel* b) { return a->x() < b->x(); });
  return captions;
}

// A value slot: static text named by its caption, its text as value and as
// readable text.
class ValueSlotAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit ValueSlotAccessible(QLabel* slot) : QAccessibleWidget(slot, QAccessible::StaticText) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      const SlotCaption* entry = EntryOf(*widget());
      if (entry != nullptr && !entry->name.empty()) return QString::fromStdString(entry->name);
      QStringList words;
      for (const QLabel* caption : CaptionsOf(widget())) words << caption->text().simplified();
      QString name = words.join(QLatin1Char(' '));
      if (name.endsWith(QLatin1Char(':'))) name.chop(1);
      return name;
    }
    if (t == QAccessible::Value) return Value();
    return QAccessibleWidget::text(t);
  }

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  // Read-only text: no selection, no cursor.
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int start, int end) const override { return Value().mid(start, end - start); }
  int characterCount() const override { return int(Value().size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return {};
  }

 private:
  QString Value() const { return static_cast<const QLabel*>(widget())->text(); }
};

bool IsValueSlot(const QObject& object) {
  return EntryOf(object) != nullptr;
}

// Qt keeps the first description it makes of a control, possibly while the
// form is still being built: slots are known by name, not by their captions.
QAccessibleInterface* ValueSlotFactory(const QString&, QObject* object) {
  auto* label = qobject_cast<QLabel*>(object);
  if (label == nullptr || !IsValueSlot(*label)) return nullptr;
  return new ValueSlotAccessible(label);
}

}  // namespace

void InstallValueSlotAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(ValueSlotFactory);
    return true;
  }();
  (void)installed;
}

void DescribeValueSlots(QWidget& form1) {
  for (const SlotCaption& entry : SlotCaptions()) {
    auto* slot = form1.findChild<QLabel*>(QString::fromStdString(entry.slot));
    for (const std::string& name : entry.captions) {
      auto* caption = form1.findChild<QLabel*>(QString::fromStdString(name));
      if (slot == nullptr || caption == nullptr) {
        std::fprintf(stderr, "window has no slot %s or caption %s\n", entry.slot.c_str(),
                     name.c_str());
        std::abort();
      }
      caption->setBuddy(slot);
    }
  }
  // The diagnostic rows' check boxes all read "On": each is named after its
  // row's caption instead.
  for (const diag::RowDescription& row : diag::kRowTable) {
    auto* box = form1.findChild<QCheckBox*>(QString::fromStdString(SlotName(row.check_box)));
    auto* slot = form1.findChild<QLabel*>(QString::fromStdString(SlotName(row.slot)));
    const std::vector<const QLabel*> captions =
        slot != nullptr ? CaptionsOf(slot) : std::vector<const QLabel*>{};
    if (box == nullptr || captions.empty()) {
      std::fprintf(stderr, "window has no check box %s or caption for %s\n",
                   SlotName(row.check_box).c_str(), SlotName(row.slot).c_str());
      std::abort();
    }
    box->setAccessibleName(captions.front()->text().simplified());
  }
  if (auto* repeat = form1.findChild<QCheckBox*>(QString::fromLatin1(kRepeatBox)))
    repeat->setAccessibleName(QString::fromLatin1(kRepeatBoxName));
}
