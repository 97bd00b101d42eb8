#include "ui/FlatControls.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <utility>

#include "ui/FocusRing.h"

namespace {

// The colour of the focus ring: the window's text colour, not the control's
// own grey.
QColor RingColour(const QWidget* AControl) {
  return AControl->window()->palette().color(QPalette::WindowText);
}

// The size box's editor, which covers most of the box: it draws its part of
// the box's focus ring over its own text field.
class TFlatComboEdit : public QLineEdit {
public:
  using QLineEdit::QLineEdit;

protected:
  void paintEvent(QPaintEvent* AEvent) override {
    QLineEdit::paintEvent(AEvent);
    const QWidget* box = parentWidget();
    if (!box || !box->hasFocus())
      return;
    QPainter painter(this);
    DrawFocusRing(painter, box->rect().translated(-pos()), RingColour(box));
  }
};

// An item's text, blanks and case included.
constexpr Qt::MatchFlags ExactText = Qt::MatchExactly | Qt::MatchCaseSensitive;

void SetTextColour(QWidget* AWidget, const QColor& AColour) {
  QPalette pal = AWidget->palette();
  pal.setColor(QPalette::WindowText, AColour);
  pal.setColor(QPalette::Text, AColour);
  pal.setColor(QPalette::ButtonText, AColour);
  AWidget->setPalette(pal);
}

} // namespace

QFont FlatFont() {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

void ApplyFlatStyle(QWidget* AWindow) {
  AWindow->setFont(FlatFont());
  QPalette pal = AWindow->palette();
  pal.setColor(QPalette::WindowText, Qt::black);
  AWindow->setPalette(pal);
  QFile sheet(QStringLiteral(":/style/quintaveo.qss"));
  if (sheet.open(QIODevice::ReadOnly | QIODevice::Text))
    AWindow->setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

void ResizeOnCentreLine(QWidget* AControl, QSize ASize) {
  const QRect was = AControl->geometry();
  AControl->setGeometry(was.left() + (was.width() - ASize.width()) / 2, was.top(), ASize.width(), ASize.height());
}

void FitLabelOnCentreLine(QLabel* ALabel) {
  const QSize need = ALabel->fontMetrics().size(Qt::TextSingleLine, ALabel->text());
  int grow = std::max(0, need.width() + 2 - ALabel->width());
  grow += grow % 2;
  ResizeOnCentreLine(ALabel, {ALabel->width() + grow, std::max(ALabel->height(), need.height())});
  ALabel->setFixedSize(ALabel->size());
}

TFlatLabel::TFlatLabel(QWidget* AParent) : QLabel(AParent) {
  SetHighlighted(false);
}

bool TFlatLabel::event(QEvent* AEvent) {
  const bool handled = QLabel::event(AEvent);
  if (AEvent->type() == QEvent::Polish)
    SetHighlighted(FHighlighted); // a style sheet resets the palette when it polishes
  return handled;
}

void TFlatLabel::enterEvent(QEnterEvent* AEvent) {
  SetHighlighted(true);
  QLabel::enterEvent(AEvent);
}

void TFlatLabel::leaveEvent(QEvent* AEvent) {
  SetHighlighted(false);
  QLabel::leaveEvent(AEvent);
}

void TFlatLabel::SetHighlighted(bool AOn) {
  FHighlighted = AOn;
  const QColor windowText = parentWidget() ? parentWidget()->palette().color(QPalette::WindowText) : QColor(Qt::black);
  SetTextColour(this, AOn ? windowText : FlatGrey);
}

TFlatButton::TFlatButton(QWidget* AParent) : QPushButton(AParent) {
  setAutoDefault(false);
  setDefault(false);
  setFocusPolicy(Qt::StrongFocus);
}

void TFlatButton::keyPressEvent(QKeyEvent* AEvent) {
  if ((AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) &&
      (AEvent->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    click();
    AEvent->accept();
    return;
  }
  QPushButton::keyPressEvent(AEvent);
}

void TFlatButton::paintEvent(QPaintEvent* AEvent) {
  QPushButton::paintEvent(AEvent);
  if (!hasFocus())
    return;
  QPainter painter(this);
  DrawFocusRing(painter, rect(), RingColour(this));
}

// The size box, input by input (Qt 6.4, editable, no insertion, no completer).
// "Held" is QComboBox's own current item, which typing does not clear; the
// game's selection is FItemIndex, which is either -1 or the held item. Qt
// writes an item's text into the editor before it reports the item, so a
// write of the held item's text is Qt's own when a pick report follows before
// control is back in the event loop, and an edit from outside when none does.
//
//  input                          Qt reports, in order      what happens here
//  -----------------------------  ------------------------  --------------------------------
//  pick of another item           textChanged*,             the text is left unclaimed;
//                                 currentIndexChanged(r),   Select(r) claims it, ItemIndex r,
//                                 activated(r)              Change; activated: nothing more
//  pick of the held item          textChanged*,             unclaimed, then Select(r): Change
//                                 activated(r)              unless ItemIndex was r already
//  arrow or page key, list closed as a pick of another      as a pick of another item
//  wheel, with the focus          item (the wheel without   (without the focus: nothing, the
//                                 the focus: nothing)       wheel goes to the window)
//  arrow or page key, list closed nothing: the key stops    Pick(next row from the item whose
//  and no item held (start-up)    in keyPressEvent          text is shown; past an end: none)
//  arrow, list open               nothing: the key stops    Pick(next row from the highlight,
//                                 in eventFilter            else from the held item, else
//                                                           from the item whose text is shown)
//  Enter on an item's exact text  returnPressed (and         Pick(that row)
//                                 editingFinished, cut off)
//  keystroke, paste, cut, delete, textEdited, textChanged   Edited: ItemIndex -1, Change; the
//  undo, redo, input method                                 textChanged that follows is skipped
//  text set from outside          textChanged               another text than the held item's:
//                                                           Edited at once; the held item's:
//                                                           unclaimed, Settle on the next turn
//                                                           of the loop calls Edited
//  focus leaves, list opens       nothing                   nothing
//  Alt with a key (not AltGr)     nothing: ignored here     nothing
//
//  * only when the editor's text is not that item's already.
//  Pick(r): setCurrentIndex(r), which writes the item's text where it differs
//  (unclaimed) and reports r unless r is the held item; then Select(r).
TFlatComboBox::TFlatComboBox(QWidget* AParent) : QComboBox(AParent) {
  setLineEdit(new TFlatComboEdit(this)); // editable, with the ring's editor
  // Typed text never becomes a new item, and nothing completes it behind the
  // player's back: the size only changes by picking an item.
  setInsertPolicy(QComboBox::NoInsert);
  setCompleter(nullptr);
  // Qt ties the editor's editingFinished to a slot of its own that selects
  // the item whose text the editor holds: on Enter, and whenever the editor
  // loses the focus, also to the box's own list. Leaving the box would then
  // rebuild the board, and opening the list to pick another size would
  // rebuild it twice. No setting turns that slot off. A validator that never
  // calls the text finished would silence the signal, but Qt's accessible
  // editor refuses a value its validator does not accept, and text written by
  // assistive technology must count as an edit here. So the one connection
  // goes. Enter picks below; with no insertion, Qt's own slot for
  // returnPressed does nothing.
  QObject::disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
  connect(lineEdit(), &QLineEdit::returnPressed, this, [this] {
    const int index = findText(currentText(), ExactText);
    if (index >= 0)
      Pick(index);
  });
  connect(this, &QComboBox::currentIndexChanged, this, &TFlatComboBox::Select);
  connect(this, &QComboBox::activated, this, &TFlatComboBox::Select);
  connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
    FTyped = true;
    Edited();
  });
  connect(lineEdit(), &QLineEdit::textChanged, this, &TFlatComboBox::TextChanged);
  // The wheel never takes the focus here: turned over a box the player is not
  // using, it would change the size and throw the game away.
  setFocusPolicy(Qt::StrongFocus);
  view()->installEventFilter(this);
}

bool TFlatComboBox::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AWatched != view() || AEvent->type() != QEvent::KeyPress)
    return QComboBox::eventFilter(AWatched, AEvent);
  const auto* key = static_cast<QKeyEvent*>(AEvent);
  const int step = key->key() == Qt::Key_Down ? 1 : key->key() == Qt::Key_Up ? -1 : 0;
  if (step == 0 || (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier)))
    return QComboBox::eventFilter(AWatched, AEvent);
  // With the list open an arrow picks as it does with the list closed: the
  // next item becomes the selection, its text replaces the typed one and
  // Change fires. The step goes from the highlighted item (the pointer moves
  // the highlight), else from the held one, else from the item whose text is
  // shown; up from no item at all, or past either end, picks nothing.
  const QModelIndexList lit = view()->selectionModel()->selectedIndexes();
  const int held = currentIndex() >= 0 ? currentIndex() : findText(currentText(), ExactText);
  const int to = (lit.isEmpty() ? held : lit.first().row()) + step;
  if (to < 0 || to >= count())
    return true;
  // The highlight moves first: a screen reader in the list speaks the item
  // that takes the focus, and hears it before the new board's events.
  view()->setCurrentIndex(model()->index(to, modelColumn(), rootModelIndex()));
  Pick(to);
  return true;
}

void TFlatComboBox::keyPressEvent(QKeyEvent* AEvent) {
  // Alt with a key is a command to the window, never text; with no
  // accelerators in the window it does nothing. AltGr, which reports Control
  // as well on some systems, still types.
  if ((AEvent->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) == Qt::AltModifier && !AEvent->text().isEmpty()) {
    AEvent->ignore();
    return;
  }
  // With no item held, as at start-up, Qt would step from before the first
  // item and pick "3 x 3" under the "3 x 3" shown: the same size again. The
  // size shown is where the step starts, as the player hears it.
  const int key = AEvent->key();
  const int step = (key == Qt::Key_Down || key == Qt::Key_PageDown) ? 1
                   : (key == Qt::Key_Up || key == Qt::Key_PageUp)   ? -1
                                                                    : 0;
  const int shown = findText(currentText(), ExactText);
  if (step != 0 && currentIndex() < 0 && shown >= 0 &&
      !(AEvent->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
    if (shown + step >= 0 && shown + step < count())
      Pick(shown + step);
    AEvent->accept();
    return;
  }
  QComboBox::keyPressEvent(AEvent);
}

void TFlatComboBox::paintEvent(QPaintEvent* AEvent) {
  QComboBox::paintEvent(AEvent);
  if (!hasFocus())
    return;
  QPainter painter(this);
  DrawFocusRing(painter, rect(), RingColour(this));
}

void TFlatComboBox::wheelEvent(QWheelEvent* AEvent) {
  if (!hasFocus()) {
    AEvent->ignore();
    return;
  }
  QComboBox::wheelEvent(AEvent);
}

void TFlatComboBox::ShowUnselected(const QString& AText) {
  const QSignalBlocker quietBox(this);
  const QSignalBlocker quietEditor(lineEdit());
  setCurrentIndex(-1);
  setEditText(AText);
  FItemIndex = -1;
}

void TFlatComboBox::Pick(int AIndex) {
  setCurrentIndex(AIndex);
  Select(AIndex); // the held item, which Qt does not report again
}

void TFlatComboBox::Select(int AIndex) {
  if (AIndex < 0)
    return;
  FUnclaimed = false; // the text just written was this pick's
  if (AIndex == FItemIndex)
    return;
  FItemIndex = AIndex;
  emit Change();
}

void TFlatComboBox::Edited() {
  FUnclaimed = false;
  FItemIndex = -1;
  emit Change();
}

void TFlatComboBox::TextChanged(const QString& AText) {
  if (std::exchange(FTyped, false))
    return;
  if (AText != itemText(currentIndex())) {
    Edited();
    return;
  }
  if (!std::exchange(FUnclaimed, true))
    QMetaObject::invokeMethod(this, &TFlatComboBox::Settle, Qt::QueuedConnection);
}

void TFlatComboBox::Settle() {
  if (std::exchange(FUnclaimed, false))
    Edited();
}

TFlatRadioGroup::TFlatRadioGroup(QWidget* AParent) : QFrame(AParent) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  setFocusPolicy(Qt::NoFocus);
  FGroup.setExclusive(true);
  connect(&FGroup, &QButtonGroup::idToggled, this, [this](int, bool AChecked) {
    if (AChecked && !FQuiet)
      emit Click();
  });
}

QStringList TFlatRadioGroup::Items() const {
  QStringList out;
  for (auto* item : FItems)
    out << item->text();
  return out;
}

void TFlatRadioGroup::SetItems(const QStringList& AItems) {
  for (auto* item : FItems)
    delete item;
  FItems.clear();
  for (int i = 0; i < AItems.size(); ++i) {
    auto* item = new QRadioButton(AItems[i], this);
    item->setObjectName(QStringLiteral("%1Item%2").arg(objectName()).arg(i));
    item->setFocusPolicy(Qt::StrongFocus);
    item->installEventFilter(this);
    item->show();
    FGroup.addButton(item, i);
    FItems.push_back(item);
  }
  LayOut();
}

int TFlatRadioGroup::ItemIndex() const {
  return FGroup.checkedId();
}

void TFlatRadioGroup::SetItemIndex(int AIndex) {
  if (AIndex < 0 || AIndex >= ItemCount())
    return;
  FQuiet = true;
  FItems[static_cast<std::size_t>(AIndex)]->setChecked(true);
  FQuiet = false;
}

QRadioButton* TFlatRadioGroup::Item(int AIndex) const {
  return (AIndex >= 0 && AIndex < ItemCount()) ? FItems[static_cast<std::size_t>(AIndex)] : nullptr;
}

bool TFlatRadioGroup::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AEvent->type() != QEvent::KeyPress || FItems.empty())
    return QFrame::eventFilter(AWatched, AEvent);
  const auto* key = static_cast<QKeyEvent*>(AEvent);
  int step = 0;
  switch (key->key()) {
  case Qt::Key_Right:
  case Qt::Key_Down:
    step = 1;
    break;
  case Qt::Key_Left:
  case Qt::Key_Up:
    step = -1;
    break;
  default:
    return QFrame::eventFilter(AWatched, AEvent);
  }
  int from = -1;
  for (int i = 0; i < ItemCount(); ++i)
    if (FItems[static_cast<std::size_t>(i)] == AWatched)
      from = i;
  if (from < 0)
    return QFrame::eventFilter(AWatched, AEvent);
  const int to = (from + step + ItemCount()) % ItemCount();
  QRadioButton* next = FItems[static_cast<std::size_t>(to)];
  next->setFocus(Qt::OtherFocusReason);
  next->setChecked(true);
  return true;
}

void TFlatRadioGroup::resizeEvent(QResizeEvent* AEvent) {
  QFrame::resizeEvent(AEvent);
  LayOut();
}

void TFlatRadioGroup::LayOut() {
  if (FItems.empty())
    return;
  // Items share the height evenly, as in a one-column radio group.
  const QRect inner = contentsRect().adjusted(6, 4, -4, -4);
  const int count = ItemCount();
  for (int i = 0; i < count; ++i) {
    const int top = inner.top() + inner.height() * i / count;
    const int bottom = inner.top() + inner.height() * (i + 1) / count;
    FItems[static_cast<std::size_t>(i)]->setGeometry(inner.left(), top, inner.width(), bottom - top);
  }
}
