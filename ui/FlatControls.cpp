#include "ui/FlatControls.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <utility>

namespace {

void SetTextColour(QWidget* AWidget, const QColor& AColour) {
  QPalette pal = AWidget->palette();
  pal.setColor(QPalette::WindowText, AColour);
  pal.setColor(QPalette::Text, AColour);
  pal.setColor(QPalette::ButtonText, AColour);
  AWidget->setPalette(pal);
}

} // namespace

void ApplyFlatStyle(QWidget* AWindow) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  AWindow->setFont(font);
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

TFlatComboBox::TFlatComboBox(QWidget* AParent) : QComboBox(AParent) {
  setEditable(true);
  // Typed text never becomes a new item, and nothing completes it behind the
  // player's back: the size only changes by picking an item.
  setInsertPolicy(QComboBox::NoInsert);
  setCompleter(nullptr);
  connect(this, &QComboBox::currentIndexChanged, this, &TFlatComboBox::IndexChanged);
  connect(this, &QComboBox::activated, this, &TFlatComboBox::Activated);
  connect(lineEdit(), &QLineEdit::textEdited, this, &TFlatComboBox::TextEdited);
  connect(lineEdit(), &QLineEdit::textChanged, this, &TFlatComboBox::TextChanged);
  // Qt selects the item matching the typed text whenever the editor loses the
  // focus, which would rebuild the board just because the player clicked
  // elsewhere. Only a pick, an arrow key or Enter selects here.
  QObject::disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
  connect(lineEdit(), &QLineEdit::returnPressed, this, &TFlatComboBox::ReturnPressed);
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
  // Change fires. The step goes from the highlighted item, else from the
  // selected one; up from no item at all, or past either end, picks nothing.
  const QModelIndexList lit = view()->selectionModel()->selectedIndexes();
  const int to = (lit.isEmpty() ? currentIndex() : lit.first().row()) + step;
  if (to < 0 || to >= count())
    return true;
  if (to != currentIndex())
    setCurrentIndex(to);
  else
    Activated(to);
  view()->setCurrentIndex(model()->index(to, modelColumn(), rootModelIndex()));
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
  QComboBox::keyPressEvent(AEvent);
}

void TFlatComboBox::wheelEvent(QWheelEvent* AEvent) {
  if (!hasFocus()) {
    AEvent->ignore();
    return;
  }
  QComboBox::wheelEvent(AEvent);
}

void TFlatComboBox::ReturnPressed() {
  const int index = findText(currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index < 0)
    return;
  if (index != currentIndex())
    setCurrentIndex(index);
  else
    Activated(index);
}

void TFlatComboBox::ShowUnselected(const QString& AText) {
  const QSignalBlocker quiet(this);
  FOwnText = true;
  setCurrentIndex(-1);
  setEditText(AText);
  FOwnText = false;
  FItemIndex = -1;
  FReportedIndex = -1;
}

void TFlatComboBox::IndexChanged(int AIndex) {
  FReportedIndex = AIndex;
  if (AIndex < 0)
    return;
  FEditPending = false;
  FItemIndex = AIndex;
  emit Change();
}

void TFlatComboBox::Activated(int AIndex) {
  // Picking the item Qt still holds as current after the player typed over it
  // is a change here, since typing left no item selected.
  if (AIndex < 0)
    return;
  FEditPending = false; // the text Qt just wrote is the pick's
  if (AIndex == FItemIndex)
    return;
  FItemIndex = AIndex;
  FOwnText = true;
  setEditText(itemText(AIndex));
  FOwnText = false;
  emit Change();
}

void TFlatComboBox::TextEdited() {
  // Typed, pasted or deleted: reported before the text change itself.
  FTyped = true;
  FEditPending = false;
  FItemIndex = -1;
  emit Change();
}

void TFlatComboBox::TextChanged() {
  // A typed edit has fired already; the box's own writes fire by themselves or
  // not at all; a new item's text is followed by its own Change.
  if (std::exchange(FTyped, false) || FOwnText || currentIndex() != FReportedIndex)
    return;
  // Qt also rewrites the text of the item it still holds just before it
  // reports that item picked again, so a write counts as an edit only if no
  // pick has claimed it by the time control is back in the event loop.
  if (FEditPending)
    return;
  FEditPending = true;
  QMetaObject::invokeMethod(this, &TFlatComboBox::SettleEdit, Qt::QueuedConnection);
}

void TFlatComboBox::SettleEdit() {
  if (!std::exchange(FEditPending, false))
    return;
  FItemIndex = -1;
  emit Change();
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
