// SPDX-License-Identifier: GPL-3.0-or-later
#include "SlotAccessibility.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "InfoPages.h"
#include "RowTable.h"

namespace {

// Each value slot and the label(s) that caption it, by objectName. Two
// labels make one caption where the window draws a large "e" after "Digit".
struct SlotCaption {
  std::string slot;
  std::vector<std::string> captions;
};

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
      if (!slot.caption_labels.empty())
        table.push_back({SlotName(slot.control), Names(slot.caption_labels)});
  };
  add_page(sysinfo::kCpuInfoPage);
  add_page(sysinfo::kRamInfoPage);
  // CPU Benchmark: the rows, then the results, as the row table has them.
  for (const bench::RowDescription& row : bench::kRowTable)
    table.push_back({SlotName(row.slot), Names(row.caption_labels)});
  for (const bench::GroupDescription& group : bench::kGroupTable)
    table.push_back({SlotName(group.score_slot), Names(group.score_label)});
  table.push_back({SlotName(bench::kTotalScoreSlot), Names(bench::kTotalScoreLabel)});
  // Diagnostic
  const SlotCaption diagnostic[] = {
      {"Panel52", {"Label60"}}, {"Panel55", {"Label67"}}, {"Panel53", {"Label61"}},
      {"Panel56", {"Label68"}}, {"Panel54", {"Label62"}}, {"Panel57", {"Label69"}},
      {"Panel58", {"Label70"}}, {"Panel59", {"Label71"}},
  };
  table.insert(table.end(), std::begin(diagnostic), std::end(diagnostic));
  return table;
}

const std::vector<SlotCaption>& SlotCaptions() {
  static const std::vector<SlotCaption> table = BuildSlotCaptions();
  return table;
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
  const QByteArray name = object.objectName().toLatin1();
  return std::any_of(SlotCaptions().begin(), SlotCaptions().end(),
                     [&](const SlotCaption& entry) { return name == entry.slot.c_str(); });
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
}
