// The tiles' edges at the window system's scale, which CTest sets through
// QT_SCALE_FACTOR: every tile of a board drawn alike, in whole device pixels.
#include <QTest>
#include <memory>
#include <optional>

#include "ui/SliderBoard.h"

namespace {

enum class TShade { Light, Face, Dark, Other };

// The line along one side of a tile, read from the tile's outermost device
// pixel inward: how many pixels of face come before it, and how wide it is.
struct TSide {
  int Inset = 0;
  int Width = 0;
  bool operator==(const TSide&) const = default;
};

// A tile's four lines.
struct TLook {
  TSide Left, Top, Right, Bottom;
  bool operator==(const TLook&) const = default;
};

QString Describe(const TLook& ALook) {
  QString out;
  for (const TSide& side : {ALook.Left, ALook.Top, ALook.Right, ALook.Bottom})
    out += QStringLiteral("%1%2+%3").arg(out.isEmpty() ? "" : " ").arg(side.Inset).arg(side.Width);
  return QStringLiteral("(inset+width left top right bottom: %1)").arg(out);
}

} // namespace

class TileScaleTest : public QObject {
  Q_OBJECT
private slots:
  void tilesAreDrawnAlike_data();
  void tilesAreDrawnAlike();
};

void TileScaleTest::tilesAreDrawnAlike_data() {
  QTest::addColumn<int>("n");
  for (int n : {3, 4, 7, 9, 10})
    QTest::addRow("%d x %d", n, n) << n;
}

void TileScaleTest::tilesAreDrawnAlike() {
  QFETCH(int, n);
  QWidget window;
  window.resize(575, 480);
  auto* placeholder = new QWidget(&window);
  placeholder->setGeometry(7, 5, 480, 480);
  QPalette pal = placeholder->palette();
  pal.setColor(QPalette::Window, QColor(192, 192, 192));
  placeholder->setPalette(pal);
  placeholder->hide();
  auto board = std::make_unique<TSliderBoard>(placeholder, n, n);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));

  const QImage shot = board->grab().toImage();
  const qreal dpr = shot.devicePixelRatio();
  QCOMPARE(dpr, board->devicePixelRatioF());
  const QPalette colours = board->Tile(1)->palette();
  const auto shade = [&](int AX, int AY) {
    const QRgb rgb = shot.pixel(AX, AY);
    if (rgb == colours.color(QPalette::Light).rgb())
      return TShade::Light;
    if (rgb == colours.color(QPalette::Button).rgb())
      return TShade::Face;
    if (rgb == colours.color(QPalette::Dark).rgb())
      return TShade::Dark;
    return TShade::Other;
  };
  // From the outermost pixel (AX, AY) inward by (ADx, ADy).
  const auto side = [&](int AX, int AY, int ADx, int ADy, TShade AEdge) {
    TSide out;
    for (int i = 0; i < 8 && shade(AX, AY) == TShade::Face; ++i, AX += ADx, AY += ADy)
      ++out.Inset;
    for (int i = 0; i < 8 && shade(AX, AY) == AEdge; ++i, AX += ADx, AY += ADy)
      ++out.Width;
    return out;
  };

  std::optional<TLook> first;
  QString report;
  for (int k = 1; k < n * n; ++k) {
    const QRect logical = board->Tile(k)->geometry();
    const int midX = int((logical.x() + logical.width() / 2.0) * dpr);
    const int midY = int((logical.y() + logical.height() / 2.0) * dpr);
    // The device pixels the tile covers, its edges rounded to the nearest.
    const int left = qRound(logical.x() * dpr);
    const int top = qRound(logical.y() * dpr);
    const int right = qRound((logical.x() + logical.width()) * dpr) - 1;
    const int bottom = qRound((logical.y() + logical.height()) * dpr) - 1;
    TLook look{side(left, midY, 1, 0, TShade::Light), side(midX, top, 0, 1, TShade::Light),
               side(right, midY, -1, 0, TShade::Dark), side(midX, bottom, 0, -1, TShade::Dark)};
    if (!first)
      first = look;
    else if (!(look == *first))
      report += QStringLiteral(" tile %1 %2;").arg(k).arg(Describe(look));
    // Lines sit on the tile's own edge, so two tiles' lines meet with no face
    // between them.
    if (look.Left.Inset || look.Top.Inset || look.Right.Inset || look.Bottom.Inset)
      report += QStringLiteral(" tile %1 %2 leaves face outside its lines;").arg(k).arg(Describe(look));
  }
  QVERIFY(first);
  QVERIFY2(first->Left.Width > 0 && first->Top.Width > 0 && first->Right.Width > 0 && first->Bottom.Width > 0,
           qPrintable(QStringLiteral("tile 1 lacks a line: ") + Describe(*first)));
  QVERIFY2(report.isEmpty(), qPrintable(QStringLiteral("tile 1 %1, but").arg(Describe(*first)) + report));
}

QTEST_MAIN(TileScaleTest)
#include "TileScaleTest.moc"
