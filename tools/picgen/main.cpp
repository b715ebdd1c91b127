// picgen: draws Pavorik's pictures. Everything is vector drawing with fixed coordinates, a
// fixed random seed and the DejaVu fonts, so a run with the same Qt and fonts gives the
// same files. The output is committed under resources/; the build never runs this.
//
//   picgen OUTDIR [FONTDIR]   writes OUTDIR/stored/* and OUTDIR/design/*
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QString>
#include <QTextStream>
#include <QtMath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// The family's colours.
const QColor kSlate(0x26, 0x32, 0x38);
const QColor kSlateDeep(0x12, 0x18, 0x1C);
const QColor kTeal(0x00, 0x96, 0xA7);
const QColor kTealLight(0x4D, 0xC3, 0xD1);
const QColor kTealDark(0x00, 0x6C, 0x78);
const QColor kOrange(0xF5, 0x8A, 0x1F);
const QColor kOrangeDark(0xB8, 0x5C, 0x00);
const QColor kGreen(0x2E, 0xA0, 0x4A);
const QColor kGreenDark(0x1B, 0x6B, 0x2F);
const QColor kGrey(0x80, 0x86, 0x8B);
const QColor kBoard(0xE9, 0xEF, 0xF1);
const QColor kTrace(0xC4, 0xD4, 0xD9);
const QColor kButtonFace(0xF2, 0xF2, 0xF2);  // the control panel the glyphs sit on

// main replaces this with the family name Qt reports for the loaded font files. Font reads it on
// every call, so all drawing has to happen after the fonts are loaded.
QString gSans = "DejaVu Sans";

QFont Font(int pixels, bool bold) {
  QFont f(gSans);
  f.setPixelSize(pixels);
  f.setBold(bold);
  // Unhinted, antialiased text makes glyph shapes follow the font outlines rather than the
  // system's hinting settings.
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

[[noreturn]] void Die(const QString& what) {
  std::fprintf(stderr, "picgen: %s\n", qPrintable(what));
  // Exit status 1 for every write or font failure; a wrong argument count returns 2 from main
  // instead.
  std::exit(1);
}

QImage Canvas(int w, int h, QColor fill) {
  // Premultiplied ARGB keeps alpha for the transparent PNG canvases; the JPEG and BMP writers
  // convert to RGB32 first.
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(fill);
  return img;
}

void SavePng(const QImage& img, const QString& path) {
  if (!img.save(path, "PNG")) Die("cannot write " + path);
}

void SaveJpeg(const QImage& img, const QString& path) {
  QImageWriter w(path, "jpg");
  w.setQuality(90);
  // Quality 90 with no optimized Huffman tables and no progressive scan gives a plain baseline
  // JPEG.
  w.setOptimizedWrite(false);
  w.setProgressiveScanWrite(false);  // baseline
  // Converting to RGB32 drops any alpha before encoding.
  if (!w.write(img.convertToFormat(QImage::Format_RGB32))) Die("cannot write " + path + ": " + w.errorString());
}

void PutLE(QByteArray& b, std::uint32_t v, int bytes) {
  // Appends the lowest bytes of v, least significant first; with bytes = 2 only the low 16 bits
  // are written.
  for (int i = 0; i < bytes; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// An uncompressed bottom-up BMP with the 40-byte info header: 24 bits per pixel, or 16
// bits per pixel as 5-5-5.
void SaveBmp(const QImage& src, const QString& path, int bits) {
  const QImage img = src.convertToFormat(QImage::Format_RGB32);
  const int w = img.width();
  const int h = img.height();
  // Rows are padded to a multiple of four bytes. A 32-pixel row is 96 bytes at 24 bits and 64 at
  // 16 bits, both already aligned; a 33-pixel 24-bit row would be 99, padded to 100.
  const int rowBytes = ((w * bits / 8) + 3) & ~3;
  const std::uint32_t imageSize = static_cast<std::uint32_t>(rowBytes * h);
  QByteArray b;
  b.append("BM");
  // File header: the signature, the total file size, two zero reserved fields, then the pixel
  // offset, right after the 14-byte file header and 40-byte info header.
  PutLE(b, 14 + 40 + imageSize, 4);
  PutLE(b, 0, 4);
  PutLE(b, 14 + 40, 4);
  // Info header: its own size, width, a positive height (which means bottom-up rows), one plane
  // and the bit depth.
  PutLE(b, 40, 4);
  PutLE(b, static_cast<std::uint32_t>(w), 4);
  PutLE(b, static_cast<std::uint32_t>(h), 4);
  PutLE(b, 1, 2);
  PutLE(b, static_cast<std::uint32_t>(bits), 2);
  PutLE(b, 0, 4);  // BI_RGB
  PutLE(b, imageSize, 4);
  // 3780 pixels per metre times 0.0254 metres per inch is about 96.
  PutLE(b, 3780, 4);  // 96 dpi
  PutLE(b, 3780, 4);
  // No palette, so both the used and the important colour counts are 0.
  PutLE(b, 0, 4);
  PutLE(b, 0, 4);
  // The last image row is written first, as the positive height requires.
  for (int y = h - 1; y >= 0; --y) {
    const int start = b.size();
    for (int x = 0; x < w; ++x) {
      const QRgb p = img.pixel(x, y);
      if (bits == 24) {
        // 24-bit pixels are stored blue, green, red.
        b.append(static_cast<char>(qBlue(p)));
        b.append(static_cast<char>(qGreen(p)));
        b.append(static_cast<char>(qRed(p)));
      } else {
        // Each channel keeps its top five bits: red in bits 10..14, green in 5..9, blue in 0..4,
        // with bit 15 zero. White gives 0x7FFF.
        const std::uint32_t v = ((qRed(p) >> 3) << 10) | ((qGreen(p) >> 3) << 5) | (qBlue(p) >> 3);
        PutLE(b, v, 2);
      }
    }
    while (b.size() - start < rowBytes) b.append('\0');
  }
  QFile f(path);
  // A short write also counts as a failure.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(b) != b.size()) Die("cannot write " + path);
}

// Degrees from the positive x axis; since screen y points down, growing angles turn clockwise on
// screen.
QPointF Polar(QPointF c, qreal r, qreal degrees) {
  const qreal a = qDegreesToRadians(degrees);
  return {c.x() + r * qCos(a), c.y() + r * qSin(a)};
}

// Crossing point of the infinite lines through p1-p2 and p3-p4, given as p1 + t(p2 - p1), with t
// from the two-line determinant formula.
QPointF Intersect(QPointF p1, QPointF p2, QPointF p3, QPointF p4) {
  const qreal d = (p1.x() - p2.x()) * (p3.y() - p4.y()) - (p1.y() - p2.y()) * (p3.x() - p4.x());
  const qreal t = ((p1.x() - p3.x()) * (p3.y() - p4.y()) - (p1.y() - p3.y()) * (p3.x() - p4.x())) / d;
  return p1 + t * (p2 - p1);
}

// A clockwise circular arrow with a gap at the top, as on a restart button.
void DrawCircularArrow(QPainter& p, QPointF c, qreal r, qreal width, QColor color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap));
  p.setBrush(Qt::NoBrush);
  const qreal start = 75;    // degrees, counter-clockwise from 3 o'clock
  const qreal sweep = -290;  // clockwise
  // Qt arcs take sixteenths of a degree, with positive angles counter-clockwise, so the negative
  // sweep runs clockwise from 75 to -215 (that is, 145). This leaves a 70-degree gap over the top.
  p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), qRound(start * 16), qRound(sweep * 16));
  const qreal theta = qDegreesToRadians(start + sweep);
  // Qt's arc angles turn counter-clockwise on screen, so the end point uses -sin for y, unlike
  // Polar.
  const QPointF end(c.x() + r * qCos(theta), c.y() - r * qSin(theta));
  const QPointF ahead(qSin(theta), qCos(theta));  // clockwise tangent on screen
  const QPointF out(qCos(theta), -qSin(theta));   // away from the centre
  const qreal h = width * 1.9;
  QPolygonF head;
  // The head is a triangle: its tip is one head length ahead along the direction of travel, and
  // its base crosses the stroke end, reaching h = 1.9 stroke widths to each side of the arc.
  head << end + ahead * h << end + out * h << end - out * h;
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawPolygon(head);
  p.restore();
}

// The camera-aperture emblem: a dark ring around six teal blades and a dark opening.
void DrawEmblem(QPainter& p, QPointF c, qreal r) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  QRadialGradient ring(c, r);
  // The ring is plain slate out to 0.8 r and darkens to the edge; the blades cover everything
  // inside 0.8 r.
  ring.setColorAt(0.80, kSlate);
  ring.setColorAt(1.0, kSlateDeep);
  p.setBrush(ring);
  p.drawEllipse(c, r, r);

  const qreal ri = r * 0.80;
  // Each blade edge is a chord from its rim point to a point span degrees further on. A chord of
  // that angle lies 0.42 ri from the centre, since cos(span / 2) = 0.42, which makes span about
  // 130 degrees.
  const qreal span = 2 * qRadiansToDegrees(qAcos(0.42));  // chord angle: opening of 0.42 ri
  // The first blade's rim point sits straight above the centre, because screen y points down.
  const qreal turn = -90;
  std::vector<QPointF> rim(6), end(6), x(6);
  for (int i = 0; i < 6; ++i) {
    rim[static_cast<std::size_t>(i)] = Polar(c, ri, turn + i * 60);
    end[static_cast<std::size_t>(i)] = Polar(c, ri, turn + i * 60 + span);
  }
  for (int i = 0; i < 6; ++i) {
    const auto a = static_cast<std::size_t>(i);
    const auto b = static_cast<std::size_t>((i + 1) % 6);
    // Where blade a's chord crosses the next blade's chord; the six crossings are the corners of
    // the hexagonal opening.
    x[a] = Intersect(rim[a], end[a], rim[b], end[b]);
  }
  const QColor shades[2] = {kTeal, kTealDark};
  for (int i = 0; i < 6; ++i) {
    const auto a = static_cast<std::size_t>(i);
    const auto b = static_cast<std::size_t>((i + 1) % 6);
    QPolygonF blade;
    blade << rim[a];
    // The blade follows the rim in 24 steps from its rim point to the next one, then closes back
    // through the crossing along the chord.
    for (int k = 1; k < 24; ++k) blade << Polar(c, ri, turn + i * 60 + 60.0 * k / 24);
    blade << rim[b] << x[a];
    QLinearGradient g(rim[a], x[a]);
    // Blades alternate teal and dark teal, each lighter at its rim point and fading to its own
    // shade at the opening.
    g.setColorAt(0, shades[i % 2].lighter(118));
    g.setColorAt(1, shades[i % 2]);
    p.setBrush(g);
    p.drawPolygon(blade);
  }
  QPolygonF hole;
  for (int i = 0; i < 6; ++i) hole << x[static_cast<std::size_t>(i)];
  // The centre is shifted up and left, so the opening is lightest toward the top left.
  QRadialGradient dark(c - QPointF(r * 0.08, r * 0.08), r * 0.45);
  dark.setColorAt(0, QColor(0x2E, 0x3C, 0x44));
  dark.setColorAt(1, kSlateDeep);
  p.setBrush(dark);
  p.drawPolygon(hole);
  // The pen is never thinner than one pixel, so small emblems keep visible edges: in the snapshot
  // glyph, 7.5 * 0.025 gives 0.19, which is raised to 1.0.
  p.setPen(QPen(kSlateDeep, qMax<qreal>(1.0, r * 0.025)));
  p.setBrush(Qt::NoBrush);
  for (int i = 0; i < 6; ++i) {
    const auto a = static_cast<std::size_t>(i);
    p.drawLine(rim[a], x[a]);
  }
  // A small highlight, as on a lens.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 150));
  p.drawEllipse(c + QPointF(-r * 0.13, -r * 0.13), r * 0.07, r * 0.07);
  p.restore();
}

// A light circuit board: traces with 45-degree bends, pads and vias.
QImage Board() {
  QImage img = Canvas(640, 480, kBoard);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 480);
  sky.setColorAt(0, QColor(0xF3, 0xF7, 0xF8));
  sky.setColorAt(1, QColor(0xDD, 0xE6, 0xE9));
  p.fillRect(img.rect(), sky);
  // Every call restarts from the same seed, so Wallpaper and RebootWallpaper draw identical
  // boards.
  std::mt19937 rng(20261213);  // the engine's sequence is fixed by the standard
  // Returns 0..n-1 by taking the engine output modulo n.
  auto next = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); };
  const int grid = 16;
  for (int t = 0; t < 70; ++t) {
    // Start points lie on the 16-pixel grid: x from 16 to 624 and y from 16 to 464.
    QPointF at(grid * (1 + next(39)), grid * (1 + next(29)));
    QPainterPath path(at);
    int dir = next(8);
    const int legs = 2 + next(3);
    for (int l = 0; l < legs; ++l) {
      const qreal len = grid * (2 + next(6));
      const qreal a = qDegreesToRadians(45.0 * dir);
      // Directions are eighths of a turn. Rounding cos and sin makes a diagonal leg move len along
      // both axes, not len in total.
      at += QPointF(qRound(qCos(a)) * len, qRound(qSin(a)) * len);
      path.lineTo(at);
      // Turning by 1 or 7 (that is, -1) bends every leg by 45 degrees, left or right at random.
      dir = (dir + (next(2) ? 1 : 7)) % 8;
    }
    // About one trace in four is drawn wide.
    const qreal width = next(4) == 0 ? 3.0 : 1.6;
    p.setPen(QPen(kTrace, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(QPen(kTrace, 1.6));
    p.setBrush(kBoard);
    // Pads at both ends are filled with the board colour, so they cover the trace ends.
    p.drawEllipse(path.elementAt(0), 3.5, 3.5);
    p.drawEllipse(at, 3.5, 3.5);
  }
  // A few chip outlines.
  p.setPen(QPen(kTrace, 1.6));
  p.setBrush(QColor(0xE2, 0xEA, 0xED));
  const QRectF chips[] = {{40, 40, 70, 46}, {520, 60, 80, 56}, {540, 330, 60, 60}, {60, 250, 54, 36}};
  for (const QRectF& chip : chips) {
    p.drawRoundedRect(chip, 4, 4);
    // Pins every 10 pixels along the top and bottom edges, starting 8 in and stopping before the
    // last 4 pixels.
    for (qreal x = chip.left() + 8; x < chip.right() - 4; x += 10) {
      p.drawLine(QPointF(x, chip.top()), QPointF(x, chip.top() - 6));
      p.drawLine(QPointF(x, chip.bottom()), QPointF(x, chip.bottom() + 6));
    }
  }
  return img;
}

void DrawFrameSizes(QPainter& p) {
  p.save();
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(QColor(0xAE, 0xBF, 0xC5));
  struct Label {
    const char* text;
    QPointF at;
    qreal angle;
    int size;
  };
  const Label labels[] = {
      {"480x320", {28, 150}, -8, 30},
      {"640 x 480", {458, 128}, 6, 32},
      {"800x600", {430, 300}, -5, 32},
      {"1280x720", {392, 448}, 0, 38},
  };
  for (const Label& l : labels) {
    p.save();
    p.translate(l.at);
    // Translating first makes each label rotate about the start of its own baseline.
    p.rotate(l.angle);
    p.setFont(Font(l.size, true));
    p.drawText(QPointF(0, 0), l.text);
    p.restore();
  }
  p.restore();
}

QImage Wallpaper() {
  QImage img = Board();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  DrawFrameSizes(p);
  // A soft halo so the emblem stands off the board.
  QRadialGradient halo(QPointF(320, 200), 175);
  halo.setColorAt(0, QColor(255, 255, 255, 235));
  halo.setColorAt(0.75, QColor(255, 255, 255, 150));
  halo.setColorAt(1, QColor(255, 255, 255, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(halo);
  p.drawEllipse(QPointF(320, 200), 175, 175);
  DrawEmblem(p, QPointF(320, 200), 118);
  p.setPen(kSlate);
  p.setFont(Font(15, true));
  p.drawText(QRectF(0, 330, 640, 24), Qt::AlignCenter, "ESP32 CAMERA VIEWER");
  return img;
}

QImage RebootWallpaper() {
  QImage img = Board();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  DrawFrameSizes(p);
  // The countdown label of the window lands at 361,245 (105 x 35): the plate leaves that
  // place plain white, so it reads "Please wait ... 19 sec".
  const QRectF plate(70, 100, 500, 210);
  p.setPen(QPen(QColor(0xB0, 0xC2, 0xC8), 1.5));
  p.setBrush(Qt::white);
  p.drawRoundedRect(plate, 16, 16);
  p.setPen(Qt::NoPen);
  p.setBrush(kOrange);
  p.drawRoundedRect(QRectF(plate.left(), plate.top(), plate.width(), 10), 5, 5);
  // The orange strip is rounded on all four corners; this rectangle fills its lower half, so only
  // the top corners stay rounded, matching the plate.
  p.drawRect(QRectF(plate.left(), plate.top() + 5, plate.width(), 5));

  // A circular arrow beside the title: restarting.
  DrawCircularArrow(p, QPointF(136, 178), 32, 9, kOrange);

  p.setPen(kSlate);
  p.setFont(Font(34, true));
  p.drawText(QRectF(192, 132, 370, 44), Qt::AlignLeft | Qt::AlignVCenter, "CAMERA IS");
  p.drawText(QRectF(192, 174, 370, 44), Qt::AlignLeft | Qt::AlignVCenter, "REBOOTING");
  p.setPen(QColor(0x45, 0x55, 0x5C));
  p.setFont(Font(22, false));
  // The text box ends at x 355, so the right-aligned text ends just left of where the countdown
  // label begins.
  p.drawText(QRectF(110, 245, 245, 35), Qt::AlignRight | Qt::AlignVCenter, "Please wait\u2026");
  return img;
}

QPolygonF Bolt(qreal s, QPointF o) {
  // A lightning bolt in a 32-unit box.
  const QPointF pts[] = {{19, 1}, {6, 18}, {14.5, 18}, {11, 32}, {26, 13}, {17.5, 13}, {21, 1}};
  QPolygonF poly;
  // Points are scaled by s about the box origin, then shifted by o. With 0.9 and FlashGlyph's
  // offset, the bolt spans x 7..25 and y 3..31, inside 32 x 33.
  for (const QPointF& q : pts) poly << o + q * s;
  return poly;
}

QImage FlashGlyph(bool filled) {
  QImage img = Canvas(32, 33, kButtonFace);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QPolygonF bolt = Bolt(0.9, QPointF(1.8, 2.2));
  // The filled form uses an orange gradient with a dark orange edge; the other draws only a grey
  // outline.
  if (filled) {
    QLinearGradient g(0, 0, 0, 33);
    g.setColorAt(0, QColor(0xFF, 0xB3, 0x47));
    g.setColorAt(1, kOrange);
    p.setPen(QPen(kOrangeDark, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(g);
  } else {
    p.setPen(QPen(QColor(0x70, 0x76, 0x7A), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
  }
  p.drawPolygon(bolt);
  return img;
}

QImage RgbCircles() {
  QImage img = Canvas(32, 32, kButtonFace);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const qreal r = 8.5;
  const struct {
    QPointF c;
    QColor color;
  } circles[] = {{{16, 10.5}, QColor(230, 40, 40, 200)},
                 {{10.5, 20.5}, QColor(40, 180, 60, 200)},
                 {{21.5, 20.5}, QColor(40, 90, 230, 200)}};
  for (const auto& c : circles) {
    p.setBrush(c.color);
    p.drawEllipse(c.c, r, r);
  }
  return img;
}

QImage HalfCircle() {
  QImage img = Canvas(32, 32, kButtonFace);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(3.5, 3.5, 25, 25);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(box);
  p.setBrush(Qt::black);
  // Pie angles are sixteenths of a degree: starting at the top and sweeping 180 degrees
  // counter-clockwise fills the left half black.
  p.drawPie(box, 90 * 16, 180 * 16);
  p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.5));
  p.setBrush(Qt::NoBrush);
  // The outline is drawn last, over both halves.
  p.drawEllipse(box);
  return img;
}

QImage Banner(bool running) {
  QImage img = Canvas(365, 62, Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(255, 255, 255, 60), 1));
  p.setBrush(QColor(0x1C, 0x26, 0x2B, 215));
  // The half-pixel offset puts the one-pixel stroke on pixel centres, so it draws crisp.
  p.drawRoundedRect(QRectF(0.5, 0.5, 364, 61), 12, 12);
  DrawEmblem(p, QPointF(31, 31), 23);
  p.setPen(Qt::white);
  p.setFont(Font(24, true));
  p.drawText(QRectF(64, 6, 200, 30), Qt::AlignLeft | Qt::AlignVCenter, "PAVORIK");
  p.setPen(QColor(0xB8, 0xC7, 0xCC));
  p.setFont(Font(12, false));
  p.drawText(QRectF(64, 36, 290, 18), Qt::AlignLeft | Qt::AlignVCenter,
             running ? "UDP server running \u2022 pick a camera" : "ESP32 camera viewer \u2022 press START");
  // The state pill on the right.
  const QRectF pill(268, 13, 84, 22);
  p.setPen(Qt::NoPen);
  p.setBrush(running ? kGreen : QColor(0x55, 0x60, 0x66));
  p.drawRoundedRect(pill, 11, 11);
  p.setBrush(running ? QColor(0xB9, 0xF6, 0xC4) : QColor(0xA8, 0xB2, 0xB7));
  p.drawEllipse(QPointF(pill.left() + 12, pill.center().y()), 4, 4);
  p.setPen(Qt::white);
  p.setFont(Font(11, true));
  // The text area starts 20 pixels into the pill, clear of the dot at 12.
  p.drawText(pill.adjusted(20, 0, -4, 0), Qt::AlignCenter, running ? "ONLINE" : "OFFLINE");
  return img;
}

// The 32-pixel start glyphs: the same stroke weight and greys as the stored glyphs.
QImage SnapshotGlyph() {
  QImage img = Canvas(32, 32, Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kSlate, 1.5));
  p.setBrush(QColor(0x54, 0x63, 0x6A));
  QPainterPath body;
  body.addRoundedRect(QRectF(2.5, 9.5, 27, 18), 3, 3);
  body.addRoundedRect(QRectF(10.5, 5.5, 11, 6), 1.5, 1.5);
  // Simplifying merges the two rounded rectangles into one outline, so no stroke is drawn where
  // the top meets the body.
  p.drawPath(body.simplified());
  p.setBrush(QColor(0xE8, 0xA3, 0x3D));
  p.drawRect(QRectF(5, 12, 3, 2));
  DrawEmblem(p, QPointF(16, 18.5), 7.5);
  return img;
}

QImage ColorBarsGlyph() {
  QImage img = Canvas(32, 32, Qt::transparent);
  QPainter p(&img);
  const QColor bars[] = {QColor(0xF0, 0xF0, 0xF0), QColor(0xF0, 0xE0, 0x20), QColor(0x20, 0xD0, 0xE0),
                         QColor(0x30, 0xC0, 0x40), QColor(0xD0, 0x30, 0xC0), QColor(0xE0, 0x30, 0x30),
                         QColor(0x30, 0x40, 0xE0)};
  // Seven 4-pixel bars from x 3 to 31, under the frame drawn next.
  for (int i = 0; i < 7; ++i) p.fillRect(QRect(3 + i * 4 - (i > 0 ? 0 : 0), 5, 4, 22), bars[i]);
  p.setPen(QPen(kSlate, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(2.5, 4.5, 28, 23));
  return img;
}

QImage MirrorGlyph() {
  QImage img = Canvas(32, 32, Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kSlate, 1.5, Qt::DashLine));
  p.drawLine(QPointF(16, 2), QPointF(16, 30));
  QPolygonF left;
  left << QPointF(13, 7) << QPointF(13, 25) << QPointF(2.5, 25);
  QPolygonF right;
  right << QPointF(19, 7) << QPointF(19, 25) << QPointF(29.5, 25);
  p.setPen(QPen(kSlate, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(kTeal);
  // The left triangle is filled and the right one only outlined, showing a mirrored copy.
  p.drawPolygon(left);
  p.setBrush(Qt::NoBrush);
  p.drawPolygon(right);
  return img;
}

QImage RestartGlyph() {
  QImage img = Canvas(16, 16, Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  DrawCircularArrow(p, QPointF(8, 8.5), 5, 2.2, kOrangeDark);
  return img;
}

// The camera list marks: a small camera, grey outline (idle), green (live), orange (lost).
QImage CameraMark(int kind) {
  QImage img = Canvas(16, 16, Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath body;
  body.addRoundedRect(QRectF(1.5, 4.5, 13, 9), 1.5, 1.5);
  body.addRect(QRectF(5.5, 2.5, 5, 2.5));
  body = body.simplified();
  // Kind 0 draws an outline only; kind 1 is green, and any other kind is orange.
  if (kind == 0) {
    p.setPen(QPen(kGrey, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(body);
    p.drawEllipse(QPointF(8, 9), 2.6, 2.6);
  } else {
    const QColor fill = kind == 1 ? kGreen : kOrange;
    const QColor edge = kind == 1 ? kGreenDark : kOrangeDark;
    p.setPen(QPen(edge, 1.0));
    p.setBrush(fill);
    p.drawPath(body);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 9), 3.0, 3.0);
    p.setBrush(edge);
    p.drawEllipse(QPointF(8, 9), 1.5, 1.5);
  }
  return img;
}

QImage Icon(int size) {
  QImage img = Canvas(size, size, Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  p.setPen(Qt::NoPen);
  QLinearGradient g(0, 0, 0, s);
  g.setColorAt(0, QColor(0xE9, 0xEF, 0xF1));
  g.setColorAt(1, QColor(0xC9, 0xD6, 0xDB));
  p.setBrush(g);
  // The corner radius is 20 percent of the size, and the emblem radius 42 percent, so the emblem
  // keeps its proportions at every size.
  p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.2, s * 0.2);
  DrawEmblem(p, QPointF(s / 2, s / 2), s * 0.42);
  return img;
}

QImage WizardPicture() {
  QImage img = Canvas(116, 201, kSlate);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, 201);
  g.setColorAt(0, QColor(0x2C, 0x3A, 0x41));
  g.setColorAt(1, kSlateDeep);
  p.fillRect(img.rect(), g);
  p.setPen(QPen(QColor(0x35, 0x48, 0x50), 1.2));
  for (int i = 0; i < 6; ++i) {
    // Six traces, 5 pixels apart, each bending up at 45 degrees further right than the one above.
    const qreal y = 171 + i * 5;
    p.drawLine(QPointF(0, y), QPointF(30 + i * 8, y));
    p.drawLine(QPointF(30 + i * 8, y), QPointF(40 + i * 8, y - 10));
  }
  p.setPen(QPen(QColor(0x4D, 0xC3, 0xD1, 90), 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(58, 62), 42, 42);
  DrawEmblem(p, QPointF(58, 62), 40);
  p.setPen(Qt::white);
  p.setFont(Font(19, true));
  p.drawText(QRectF(0, 112, 116, 24), Qt::AlignCenter, "PAVORIK");
  p.setPen(kTealLight);
  p.setFont(Font(10, false));
  p.drawText(QRectF(0, 134, 116, 14), Qt::AlignCenter, "ESP32 camera");
  p.drawText(QRectF(0, 147, 116, 14), Qt::AlignCenter, "viewer");
  // RGB888 has no alpha channel, so the picture is stored opaque.
  return img.convertToFormat(QImage::Format_RGB888);
}

}  // namespace

int main(int argc, char** argv) {
  // Without a platform set, Qt is told to use the offscreen one, so the tool runs without a
  // display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: picgen OUTDIR [FONTDIR]\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  const QString fonts = argc > 2 ? QString::fromLocal8Bit(argv[2]) : "/usr/share/fonts/truetype/dejavu";
  for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
    const int id = QFontDatabase::addApplicationFont(fonts + "/" + file);
    if (id < 0) Die("cannot load font " + fonts + "/" + file + " (package fonts-dejavu-core)");
    // The family reported by the last loaded file wins; an empty list keeps the previous name.
    gSans = QFontDatabase::applicationFontFamilies(id).value(0, gSans);
  }
  QDir dir(out);
  // mkpath also creates missing parents and succeeds when the folder already exists.
  if (!dir.mkpath("stored") || !dir.mkpath("design")) Die("cannot create folders in " + out);
  const QString stored = out + "/stored/";
  const QString design = out + "/design/";

  SaveJpeg(Wallpaper(), stored + "cam_wallpaper.jpg");
  SaveJpeg(RebootWallpaper(), stored + "cam_wallpaper_reboot.jpg");
  SaveBmp(FlashGlyph(true), stored + "FlashOFF.bmp", 24);
  SaveBmp(FlashGlyph(false), stored + "FlashON.bmp", 24);
  // Unlike the other stored glyphs, this one is written at 16 bits per pixel.
  SaveBmp(RgbCircles(), stored + "GRAYSCALE_OFF.bmp", 16);
  SaveBmp(HalfCircle(), stored + "GRAYSCALE_ON.bmp", 24);

  SavePng(Banner(false), design + "imgHeader1.png");
  SavePng(Banner(true), design + "imgHeader2.png");
  SavePng(SnapshotGlyph(), design + "glyph_snapshot.png");
  SavePng(ColorBarsGlyph(), design + "glyph_colorbars.png");
  SavePng(MirrorGlyph(), design + "glyph_mirror.png");
  SavePng(RestartGlyph(), design + "glyph_restart.png");
  SavePng(CameraMark(0), design + "mark_idle.png");
  SavePng(CameraMark(1), design + "mark_live.png");
  SavePng(CameraMark(2), design + "mark_lost.png");
  // One icon per listed size, named by its size in pixels.
  for (int size : {16, 24, 32, 48, 64, 128, 256}) SavePng(Icon(size), design + QString("icon_%1.png").arg(size));
  SavePng(WizardPicture(), design + "wizard_side.png");
  return 0;
}
