// The game's flat-looking controls: thin borders and grey text, drawn by the
// style sheet; the classes add the behaviour the plain Qt widgets lack.
#pragma once

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

// The grey of every control's text.
inline const QColor FlatGrey(128, 128, 128);
// The silver of the board's surface and of the about box.
inline const QColor FlatSilver(192, 192, 192);

// Gives a window the game's look: the flat style sheet and 8-point
// "MS Sans Serif", or the desktop's sans-serif at the same pixel height where
// that face is missing.
void ApplyFlatStyle(QWidget* AWindow);

// The game's face: 8-point "MS Sans Serif", 11 pixels high, or the desktop's
// sans-serif where that face is missing.
QFont FlatFont();

// Gives AControl the size ASize, keeping its top and its horizontal centre:
// the controls of the game's windows sit on laid-out centre lines.
void ResizeOnCentreLine(QWidget* AControl, QSize ASize);

// Fixes ALabel's size, first widening it about its centre (by an even number
// of pixels, so the centre stays put) and making it taller where its font
// needs more room for its text than was laid out: a fallback face may run
// wider than the one the layout was drawn for. Never makes it smaller.
void FitLabelOnCentreLine(QLabel* ALabel);

// Grey text that turns to the window-text colour while the mouse is over it.
class TFlatLabel : public QLabel {
  Q_OBJECT
public:
  explicit TFlatLabel(QWidget* AParent = nullptr);

protected:
  bool event(QEvent* AEvent) override;
  void enterEvent(QEnterEvent* AEvent) override;
  void leaveEvent(QEvent* AEvent) override;

private:
  void SetHighlighted(bool AOn);
  bool FHighlighted = false;
};

// A push button that also clicks on Enter while it has the focus, like on
// Space, and has no default role in its window. With the focus it shows the
// focus ring.
class TFlatButton : public QPushButton {
  Q_OBJECT
public:
  explicit TFlatButton(QWidget* AParent = nullptr);

protected:
  void keyPressEvent(QKeyEvent* AEvent) override;
  void paintEvent(QPaintEvent* AEvent) override;
};

// An editable drop-down whose Change fires once per change of the selected
// item (by pick, arrow key with the list open or closed, or Enter on an item's
// exact text) and once per edit of the typed text. Typing leaves no item
// selected: ItemIndex() is then -1. The wheel acts only while the box has the
// focus, and Alt with a key never types. Text set from outside the box
// (setEditText, the line editor, assistive technology) is an edit like typing.
// Leaving the box, or opening its list, selects nothing. With the focus it
// shows the focus ring (FocusRing.h), as the buttons do.
// Which input reports what, and what follows: the table above the class's
// code in FlatControls.cpp.
class TFlatComboBox : public QComboBox {
  Q_OBJECT
public:
  explicit TFlatComboBox(QWidget* AParent = nullptr);
  int ItemIndex() const { return FItemIndex; }
  // Shows AText with no item selected, without firing Change.
  void ShowUnselected(const QString& AText);

signals:
  void Change();

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;
  void paintEvent(QPaintEvent* AEvent) override;
  void wheelEvent(QWheelEvent* AEvent) override;

private:
  void Pick(int AIndex);
  void Select(int AIndex);
  void Edited();
  void TextChanged(const QString& AText);
  void Settle();
  int FItemIndex = -1;
  // Between a keystroke's two reports: textEdited, then textChanged.
  bool FTyped = false;
  // The held item's text was written and no pick has claimed the write yet.
  bool FUnclaimed = false;
};

// A column of exclusive radio items with no caption. Click fires when an item
// that was not selected becomes selected, by mouse or by the arrow keys, which
// move among the items and wrap around.
class TFlatRadioGroup : public QFrame {
  Q_OBJECT
  Q_PROPERTY(QStringList items READ Items WRITE SetItems)
  Q_PROPERTY(int itemIndex READ ItemIndex WRITE SetItemIndex)
public:
  explicit TFlatRadioGroup(QWidget* AParent = nullptr);
  QStringList Items() const;
  void SetItems(const QStringList& AItems);
  int ItemIndex() const;
  // Selects without firing Click.
  void SetItemIndex(int AIndex);
  QRadioButton* Item(int AIndex) const;
  int ItemCount() const { return static_cast<int>(FItems.size()); }

signals:
  void Click();

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;

private:
  void LayOut();
  QButtonGroup FGroup;
  std::vector<QRadioButton*> FItems;
  bool FQuiet = false;
};
