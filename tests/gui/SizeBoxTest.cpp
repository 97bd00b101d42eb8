// The size box as the player meets it in the main window: one row per
// gesture, from a state reached by other gestures first, and what follows it:
// how often the box reports a change (each one rebuilds the board), the item
// it then holds as selected, its text and the board's size. The rows follow
// the table above TFlatComboBox's code in FlatControls.cpp, input by input.
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <memory>
#include <vector>

#include "GuiTestSupport.h"
#include "ui/Accessibility.h"
#include "ui/FlatControls.h"
#include "ui/MainWindow.h"

namespace {

// One thing the player, or something outside the box, does to it.
enum class TAct {
  Pick,            // opens the list and clicks item Arg
  Key,             // key Arg, with modifiers Mods, to the window's focused control
  AltGrAt,         // "@" as AltGr types it where AltGr reports Control and Alt
  Type,            // Text, key by key, where the editor's cursor is
  SelectAll,       // selects the editor's whole text, as a drag would
  Paste,           // Ctrl+V with Text on the clipboard
  Wheel,           // one notch down over the box
  Focus,           // the focus goes to the control named Text
  Open,            // opens the list
  Hover,           // the pointer onto row Arg of the open list
  ListKey,         // key Arg to the open list
  AccessibleValue, // assistive technology sets the editor's value to Text
  AccessibleEdit,  // assistive technology replaces the editor's whole text with Text
  SetEditText,     // the box's setEditText(Text)
  EditorSetText,   // the editor's setText(Text)
  ShowUnselected,  // the window's quiet ShowUnselected(Text)
  Scheme,          // a click on scheme item Arg
  Slide,           // a click on the tile left of the gap
};

struct TStep {
  TAct Act;
  int Arg = 0;
  QString Text = {};
  Qt::KeyboardModifiers Mods = Qt::NoModifier;
};
using TSteps = std::vector<TStep>;

TStep Pick(int AItem) {
  return {TAct::Pick, AItem};
}
TStep Key(Qt::Key AKey, Qt::KeyboardModifiers AMods = Qt::NoModifier) {
  return {TAct::Key, AKey, {}, AMods};
}
TStep ListKey(Qt::Key AKey) {
  return {TAct::ListKey, AKey};
}
TStep With(TAct AAct, const QString& AText = {}) {
  return {AAct, 0, AText};
}
TStep At(TAct AAct, int AArg) {
  return {AAct, AArg};
}

} // namespace

Q_DECLARE_METATYPE(TSteps)

class SizeBoxTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void init();
  void cleanup();

  void gestureReportsAndSelects_data();
  void gestureReportsAndSelects();

private:
  // Empty when AStep was done; otherwise why it could not be.
  QString Perform(const TStep& AStep);
  QString Wait(const std::function<bool()>& ADone, const QString& AWhat);

  std::unique_ptr<TMainWindow> FForm;
};

void SizeBoxTest::initTestCase() {
  InstallAccessibility(); // as start-up does, before the first window
}

void SizeBoxTest::init() {
  FForm = std::make_unique<TMainWindow>();
  QVERIFY(ShowActive(FForm.get()));
}

void SizeBoxTest::cleanup() {
  FForm.reset();
}

QString SizeBoxTest::Wait(const std::function<bool()>& ADone, const QString& AWhat) {
  return QTest::qWaitFor(ADone) ? QString() : QStringLiteral("timed out waiting for ") + AWhat;
}

QString SizeBoxTest::Perform(const TStep& AStep) {
  TFlatComboBox* box = FForm->Nivel;
  QLineEdit* editor = box->lineEdit();
  QAbstractItemView* view = box->view();
  QWidget* list = view->window();
  QWindow* window = FForm->windowHandle();
  switch (AStep.Act) {
  case TAct::Pick: {
    box->showPopup();
    if (!QTest::qWaitForWindowExposed(list))
      return QStringLiteral("the list did not open");
    const QRect item = view->visualRect(view->model()->index(AStep.Arg, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    return Wait([list] { return !list->isVisible(); }, QStringLiteral("the list to close on a pick"));
  }
  case TAct::Key:
    QTest::keyClick(window, static_cast<Qt::Key>(AStep.Arg), AStep.Mods);
    return {};
  case TAct::AltGrAt:
    QTest::sendKeyEvent(QTest::Click, window, Qt::Key_At, QStringLiteral("@"), Qt::ControlModifier | Qt::AltModifier);
    return {};
  case TAct::Type:
    for (const QChar c : AStep.Text)
      QTest::keyClick(window, c.toLatin1());
    return {};
  case TAct::SelectAll:
    editor->selectAll();
    return {};
  case TAct::Paste:
    QApplication::clipboard()->setText(AStep.Text);
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    return {};
  case TAct::Wheel: {
    // As the window system delivers it: to the control under the pointer
    // first, which hands it on if it has no use for it.
    const QPoint centre = box->rect().center();
    QWidget* under = box->childAt(centre) ? box->childAt(centre) : box;
    const QPointF at = under->mapFrom(box, QPointF(centre));
    QWheelEvent wheel(at, under->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(under, &wheel);
    return {};
  }
  case TAct::Focus:
    if (auto* control = FForm->findChild<QWidget*>(AStep.Text)) {
      control->setFocus();
      return {};
    }
    return QStringLiteral("no control named ") + AStep.Text;
  case TAct::Open:
    box->showPopup();
    return QTest::qWaitForWindowExposed(list) ? QString() : QStringLiteral("the list did not open");
  case TAct::Hover: {
    const QPoint under = view->visualRect(view->model()->index(AStep.Arg, 0)).center();
    // From a pixel beside the target: a move onto where the pointer already
    // is, as an earlier row may have left it, is no move at all.
    QTest::mouseMove(list->windowHandle(), view->viewport()->mapTo(list, under + QPoint(0, 1)));
    QTest::mouseMove(list->windowHandle(), view->viewport()->mapTo(list, under));
    return Wait([view, &AStep] { return view->currentIndex().row() == AStep.Arg; },
                QStringLiteral("the highlight to follow the pointer"));
  }
  case TAct::ListKey:
    QTest::keyClick(list->windowHandle(), static_cast<Qt::Key>(AStep.Arg));
    if (AStep.Arg == Qt::Key_Return || AStep.Arg == Qt::Key_Escape)
      return Wait([list] { return !list->isVisible(); }, QStringLiteral("the list to close"));
    return {};
  case TAct::AccessibleValue:
  case TAct::AccessibleEdit: {
    QAccessibleInterface* told = QAccessible::queryAccessibleInterface(editor);
    if (!told || !told->editableTextInterface() || !told->parent() || told->parent()->object() != box)
      return QStringLiteral("the editor is not an editable text inside the box to assistive technology");
    if (AStep.Act == TAct::AccessibleValue)
      told->setText(QAccessible::Value, AStep.Text);
    else
      told->editableTextInterface()->replaceText(0, static_cast<int>(box->currentText().size()), AStep.Text);
    return {};
  }
  case TAct::SetEditText:
    box->setEditText(AStep.Text);
    return {};
  case TAct::EditorSetText:
    editor->setText(AStep.Text);
    return {};
  case TAct::ShowUnselected:
    box->ShowUnselected(AStep.Text);
    return {};
  case TAct::Scheme:
    QTest::mouseClick(FForm->Esquema->Item(AStep.Arg), Qt::LeftButton);
    return {};
  case TAct::Slide: {
    TSliderBoard* board = FForm->FBoard;
    const int moves = board->FMoves;
    QTest::mouseClick(board->Tile(board->FCells[static_cast<std::size_t>(board->FBlank - 1)]), Qt::LeftButton);
    return board->FMoves == moves + 1 ? QString() : QStringLiteral("the tile left of the gap did not slide");
  }
  }
  return QStringLiteral("no such step");
}

void SizeBoxTest::gestureReportsAndSelects_data() {
  QTest::addColumn<TSteps>("before");  // the state the gesture starts from, reached from start-up
  QTest::addColumn<TSteps>("gesture"); // what is counted
  QTest::addColumn<int>("changes");    // Change reports, each one a new board
  QTest::addColumn<int>("item");       // ItemIndex afterwards
  QTest::addColumn<QString>("text");   // the box's text afterwards
  QTest::addColumn<int>("size");       // the board's size afterwards
  QTest::addColumn<int>("row");        // the open list's highlighted row afterwards; -1: the list is closed
  QTest::addColumn<QString>("focus");  // the control holding the focus afterwards, when the list is closed
  const TSteps none;
  const QString nivel = QStringLiteral("Nivel");
  // Start-up shows "3 x 3" with no item selected and the focus in the box.

  // A pick of another item.
  QTest::newRow("pick 5 x 5") << none << TSteps{Pick(2)} << 1 << 2 << "5 x 5" << 5 << -1 << nivel;
  QTest::newRow("pick 3 x 3 right after start-up") << none << TSteps{Pick(0)} << 1 << 0 << "3 x 3" << 3 << -1 << nivel;
  QTest::newRow("pick 10 x 10, trailing blank and all")
      << none << TSteps{Pick(7)} << 1 << 7 << "10 x 10 " << 10 << -1 << nivel;
  // A pick of the held item.
  QTest::newRow("pick of the selected item")
      << TSteps{Pick(2)} << TSteps{Pick(2)} << 0 << 2 << "5 x 5" << 5 << -1 << nivel;
  QTest::newRow("pick of the item held under typed text")
      << TSteps{Pick(3), With(TAct::Type, "x")} << TSteps{Pick(3)} << 1 << 3 << "6 x 6" << 6 << -1 << nivel;

  // Arrow keys and the wheel with the list closed.
  QTest::newRow("arrow down") << TSteps{Pick(2)} << TSteps{Key(Qt::Key_Down)} << 1 << 3 << "6 x 6" << 6 << -1 << nivel;
  // Right after start-up "3 x 3" shows with no item selected: the first arrow
  // steps from the size shown, also once the arrows have brought the focus
  // back with the text selected.
  QTest::newRow("arrow down right after start-up")
      << none << TSteps{Key(Qt::Key_Down)} << 1 << 1 << "4 x 4" << 4 << -1 << nivel;
  QTest::newRow("arrow down, the focus back by the arrows")
      << TSteps{With(TAct::Focus, "Baralhar"), Key(Qt::Key_Up), Key(Qt::Key_Up)} << TSteps{Key(Qt::Key_Down)} << 1 << 1
      << "4 x 4" << 4 << -1 << nivel;
  QTest::newRow("arrow up right after start-up")
      << none << TSteps{Key(Qt::Key_Up)} << 0 << -1 << "3 x 3" << 3 << -1 << nivel;
  QTest::newRow("arrow up") << TSteps{Pick(7)} << TSteps{Key(Qt::Key_Up)} << 1 << 6 << "9 x 9" << 9 << -1 << nivel;
  QTest::newRow("wheel twice, focus in the box")
      << none << TSteps{With(TAct::Wheel), With(TAct::Wheel)} << 2 << 1 << "4 x 4" << 4 << -1 << nivel;
  QTest::newRow("wheel, focus elsewhere") << TSteps{With(TAct::Focus, "Baralhar")} << TSteps{With(TAct::Wheel)} << 0
                                          << -1 << "3 x 3" << 3 << -1 << "Baralhar";

  // Arrow keys with the list open, from the highlight; right after start-up,
  // with nothing highlighted or held, from the size shown.
  QTest::newRow("list open, arrow down") << none << TSteps{With(TAct::Open), ListKey(Qt::Key_Down)} << 1 << 1 << "4 x 4"
                                         << 4 << 1 << nivel;
  QTest::newRow("list open, two arrows down")
      << none << TSteps{With(TAct::Open), ListKey(Qt::Key_Down), ListKey(Qt::Key_Down)} << 2 << 2 << "5 x 5" << 5 << 2
      << nivel;
  QTest::newRow("list open, two arrows down, Enter")
      << none << TSteps{With(TAct::Open), ListKey(Qt::Key_Down), ListKey(Qt::Key_Down), ListKey(Qt::Key_Return)} << 2
      << 2 << "5 x 5" << 5 << -1 << nivel;
  QTest::newRow("list open, arrow up right after start-up")
      << none << TSteps{With(TAct::Open), ListKey(Qt::Key_Up)} << 0 << -1 << "3 x 3" << 3 << 0 << nivel;
  // The highlight the player sees follows the pointer; the arrow steps from
  // there, not from the item that was selected before the list opened.
  QTest::newRow("5 x 5 picked, hover on 7 x 7, arrow down")
      << TSteps{Pick(2)} << TSteps{With(TAct::Open), At(TAct::Hover, 4), ListKey(Qt::Key_Down)} << 1 << 5 << "8 x 8"
      << 8 << 5 << nivel;
  // Stepping onto the item Qt still holds under the typed text picks it and
  // puts its text back.
  QTest::newRow("5 x 5 picked, typed over, hover on 4 x 4, arrow down")
      << TSteps{Pick(2), Key(Qt::Key_X)} << TSteps{With(TAct::Open), At(TAct::Hover, 1), ListKey(Qt::Key_Down)} << 1
      << 2 << "5 x 5" << 5 << 2 << nivel;
  QTest::newRow("5 x 5 picked, typed over, hover on 4 x 4, arrow down, Escape")
      << TSteps{Pick(2), Key(Qt::Key_X)}
      << TSteps{With(TAct::Open), At(TAct::Hover, 1), ListKey(Qt::Key_Down), ListKey(Qt::Key_Escape)} << 1 << 2
      << "5 x 5" << 5 << -1 << nivel;
  QTest::newRow("list open at the top, arrow up")
      << TSteps{Pick(0)} << TSteps{With(TAct::Open), ListKey(Qt::Key_Up)} << 0 << 0 << "3 x 3" << 3 << 0 << nivel;
  // Opening the list, or leaving it, selects nothing.
  QTest::newRow("list opened and closed with Escape")
      << TSteps{Pick(2)} << TSteps{With(TAct::Open), ListKey(Qt::Key_Escape)} << 0 << 2 << "5 x 5" << 5 << -1 << nivel;
  // Opening the list takes the focus from the editor, which must not pick the
  // item whose text was typed there.
  QTest::newRow("list opened and closed over an item's typed text")
      << TSteps{Pick(2), With(TAct::SelectAll), With(TAct::Type, "4 x 4")}
      << TSteps{With(TAct::Open), ListKey(Qt::Key_Escape)} << 0 << -1 << "4 x 4" << 5 << -1 << nivel;

  // Enter on an item's exact text picks it; on other text it does nothing.
  QTest::newRow("Enter on an item's typed text")
      << TSteps{Pick(3), With(TAct::SelectAll), With(TAct::Type, "4 x 4")} << TSteps{Key(Qt::Key_Return)} << 1 << 1
      << "4 x 4" << 4 << -1 << nivel;
  QTest::newRow("Enter on text that is no item's")
      << TSteps{With(TAct::Type, "x")} << TSteps{Key(Qt::Key_Return)} << 0 << -1 << "3 x 3x" << 3 << -1 << nivel;

  // Every edit of the text: one change, no item, the board at the size it had.
  QTest::newRow("B") << none << TSteps{Key(Qt::Key_B)} << 1 << -1 << "3 x 3b" << 3 << -1 << nivel;
  // AltGr reports Control and Alt on some systems; it types all the same.
  QTest::newRow("AltGr+Q, @ on its layout")
      << none << TSteps{With(TAct::AltGrAt)} << 1 << -1 << "3 x 3@" << 3 << -1 << nivel;
  QTest::newRow("two keystrokes") << TSteps{Pick(3), At(TAct::Scheme, 1), With(TAct::Focus, "Nivel")}
                                  << TSteps{With(TAct::Type, "ab")} << 2 << -1 << "6 x 6ab" << 6 << -1 << nivel;
  QTest::newRow("backspace") << TSteps{Pick(3), At(TAct::Scheme, 1), With(TAct::Focus, "Nivel"), With(TAct::Type, "ab")}
                             << TSteps{Key(Qt::Key_Backspace)} << 1 << -1 << "6 x 6a" << 6 << -1 << nivel;
  // A paste is one edit, whatever it says; junk never changes the size.
  QTest::newRow("paste over the whole text")
      << TSteps{Pick(3)} << TSteps{With(TAct::SelectAll), With(TAct::Paste, QStringLiteral("10 x 10 ünïcødé"))} << 1
      << -1 << QStringLiteral("10 x 10 ünïcødé") << 6 << -1 << nivel;
  // An item's text typed over the selection is five edits, not a pick.
  QTest::newRow("an item's text typed") << TSteps{Pick(3)} << TSteps{With(TAct::SelectAll), With(TAct::Type, "4 x 4")}
                                        << 5 << -1 << "4 x 4" << 6 << -1 << nivel;
  QTest::newRow("focus leaves with an item's text in the editor")
      << TSteps{Pick(3), With(TAct::SelectAll), With(TAct::Type, "4 x 4")} << TSteps{Key(Qt::Key_Tab)} << 0 << -1
      << "4 x 4" << 6 << -1 << "EsquemaItem0";
  QTest::newRow("Alt+B") << none << TSteps{Key(Qt::Key_B, Qt::AltModifier)} << 0 << -1 << "3 x 3" << 3 << -1 << nivel;

  // Text set from outside the box is an edit like typing, once; from a game
  // in progress, a fresh board at the size it had.
  const TSteps playing{Pick(3), With(TAct::Slide)};
  for (const auto& [name, act] :
       {std::pair{"accessible value of the editor", TAct::AccessibleValue},
        std::pair{"accessible editable text", TAct::AccessibleEdit}, std::pair{"setEditText", TAct::SetEditText},
        std::pair{"the editor's setText", TAct::EditorSetText}})
    QTest::addRow("%s, from outside", name)
        << playing << TSteps{With(act, "8 x 8")} << 1 << -1 << "8 x 8" << 6 << -1 << nivel;
  QTest::newRow("the text it holds, written again from outside")
      << TSteps{Pick(3), With(TAct::SetEditText, "8 x 8")} << TSteps{With(TAct::SetEditText, "8 x 8")} << 0 << -1
      << "8 x 8" << 6 << -1 << nivel;
  // Qt writes an item's text before it reports the pick; a write of the held
  // item's text from outside, with no pick behind it, is an edit all the same.
  QTest::newRow("held item's text written from outside over typed text")
      << TSteps{Pick(2), Key(Qt::Key_X)} << TSteps{With(TAct::SetEditText, "5 x 5")} << 1 << -1 << "5 x 5" << 5 << -1
      << nivel;
  // The window's own quiet reset of the text is no change.
  QTest::newRow("start-up text shown quietly")
      << TSteps{Pick(3)} << TSteps{With(TAct::ShowUnselected, "3 x 3")} << 0 << -1 << "3 x 3" << 6 << -1 << nivel;
}

void SizeBoxTest::gestureReportsAndSelects() {
  QFETCH(TSteps, before);
  QFETCH(TSteps, gesture);
  QFETCH(int, changes);
  QFETCH(int, item);
  QFETCH(QString, text);
  QFETCH(int, size);
  QFETCH(int, row);
  QFETCH(QString, focus);
  for (const TStep& step : before) {
    const QString failed = Perform(step);
    QVERIFY2(failed.isEmpty(), qPrintable(QStringLiteral("getting there: ") + failed));
  }
  QVERIFY(QueueDrained());
  const int scheme = FForm->Esquema->ItemIndex();
  TSliderBoard* const board = FForm->FBoard;
  QSignalSpy changed(FForm->Nivel, &TFlatComboBox::Change);
  QSignalSpy built(FForm.get(), &TMainWindow::BoardCreated);
  for (const TStep& step : gesture) {
    const QString failed = Perform(step);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
  }
  // A write of the held item's text settles on the next turn of the loop.
  QVERIFY(QueueDrained());
  QCOMPARE(changed.count(), changes);
  QCOMPARE(built.count(), changes);
  QCOMPARE(FForm->Nivel->ItemIndex(), item);
  QCOMPARE(FForm->Nivel->currentText(), text);
  QCOMPARE(FForm->FBoard->FCols, size);
  QCOMPARE(FForm->FCols, size);
  QCOMPARE(FForm->Nivel->count(), 8); // typed text never becomes an item
  QCOMPARE(FForm->Nivel->view()->window()->isVisible(), row >= 0);
  if (row >= 0)
    QCOMPARE(FForm->Nivel->view()->currentIndex().row(), row);
  else
    QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focus);
  if (changes == 0) {
    QCOMPARE(FForm->FBoard, board);
  } else {
    // A fresh board at its goal in the scheme selected, with its own count.
    QVERIFY(FForm->FBoard != board);
    QCOMPARE(static_cast<int>(FForm->FBoard->FScheme), scheme);
    QVERIFY(FForm->FBoard->IsSolved());
    QCOMPARE(FForm->FBoard->FMoves, 0);
  }
  const QString fault = BoardFault(*FForm->FBoard);
  QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

QTEST_MAIN(SizeBoxTest)
#include "SizeBoxTest.moc"
