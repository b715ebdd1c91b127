/*
 * Draws and drives the four-panel status bar. Each panel keeps its raw text, the runs parsed from
 * it, and the measured pieces cached from those runs. Setting a text parses it, restarts or stops
 * the shared blink timer, and asks the pacer to repaint only that panel. A paint measures
 * unmeasured panels lazily, using fonts cached in fonts_ by face, size, weight and height.
 * Resizes, font changes and style changes drop every measure. A mouse press and release on the
 * same panel, or Space or Enter while the bar has focus, reports a click through OnPanelClick.
 */
#include "app/status_bar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

#include "app/qt_text.h"

namespace pavorik {
namespace {

// One blink phase lasts half a second, so blinking runs show for 500 ms and then hide for 500 ms.
constexpr int kBlinkMs = 500;
const QColor kDarkFace(0x3C, 0x3C, 0x3C);
const QColor kDarkText(0xF0, 0xF0, 0xF0);

}  // namespace

StatusBar::StatusBar(QWidget* parent) : QWidget(parent) {
  setObjectName("StatusBar1");
  setFocusPolicy(Qt::TabFocus);
  // Only panel 3, the last one, starts in markup mode, so its texts go through ParsePanelMarkup.
  At(panels_, 3).html = true;
  blink_timer_.setInterval(kBlinkMs);
  // Flips the phase and repaints only the panels that hold a blinking run, through update rather
  // than the pacer.
  connect(&blink_timer_, &QTimer::timeout, this, [this] {
    blink_shown_ = !blink_shown_;
    for (int i = 0; i < kPanels; ++i) {
      if (Blinks(At(panels_, i))) update(PanelRect(i));
    }
  });
}

// At clamps the index into 0..3, so getters never index out of range: PanelText(7) reads panel 3
// and PanelText(-1) reads panel 0.
const std::string& StatusBar::PanelText(int index) const { return At(panels_, index).text; }
bool StatusBar::PanelHtml(int index) const { return At(panels_, index).html; }
bool StatusBar::PanelDark(int index) const { return At(panels_, index).dark; }
bool StatusBar::PanelButton(int index) const { return At(panels_, index).button; }
int StatusBar::PanelWidth(int index) const { return At(widths_, index); }

void StatusBar::SetPanelWidth(int index, int width) {
  // The whole bar is repainted because every later panel shifts with this width.
  At(widths_, index) = width;
  update();
}

void StatusBar::Parse(Panel& panel) {
  // New runs make the cached pieces stale; they are rebuilt at the next paint, when the panel's
  // height is known.
  panel.measured = false;
  if (panel.html) {
    panel.runs = ParsePanelMarkup(panel.text);
  } else {
    // Plain text becomes a single run with the default font and colour. An empty text gives no
    // runs, so nothing is drawn.
    panel.runs.clear();
    MarkupRun run;
    run.text = panel.text;
    if (!run.text.empty()) panel.runs.push_back(std::move(run));
  }
}

void StatusBar::SetPanelText(int index, const std::string& text) {
  // Unlike the getters, the setters ignore an out-of-range index instead of clamping it.
  if (index < 0 || index >= kPanels) return;
  Panel& panel = At(panels_, index);
  // The frame handler writes its texts for every frame, mostly unchanged.
  if (panel.text == text) return;
  panel.text = text;
  Parse(panel);
  UpdateBlinkTimer();
  // Goes through the pacer, so a burst of per-frame texts repaints at most once per screen
  // refresh.
  pacer_.Update(PanelRect(index));
}

std::string StatusBar::ShownText(int index) const {
  std::string text;
  for (const MarkupRun& run : At(panels_, index).runs) text += run.text;
  return text;
}

void StatusBar::SetPanelHtml(int index, bool html) {
  if (index < 0 || index >= kPanels) return;
  Panel& panel = At(panels_, index);
  panel.html = html;
  Parse(panel);
  UpdateBlinkTimer();
  update(PanelRect(index));
}

void StatusBar::SetPanelDark(int index, bool dark) {
  if (index < 0 || index >= kPanels) return;
  At(panels_, index).dark = dark;
  update(PanelRect(index));
}

void StatusBar::SetPanelButton(int index, bool button) {
  if (index < 0 || index >= kPanels) return;
  At(panels_, index).button = button;
  update(PanelRect(index));
}

bool StatusBar::Blinks(const Panel& panel) {
  return std::any_of(panel.runs.begin(), panel.runs.end(), [](const MarkupRun& run) { return run.blink; });
}

// The timer starts only when it is not already running, so a text change does not reset a running
// phase. When no blinking run is left, the phase stays shown, so the next blink starts visible.
void StatusBar::UpdateBlinkTimer() {
  const bool blinks = std::any_of(panels_.begin(), panels_.end(), Blinks);
  if (blinks && !blink_timer_.isActive()) {
    blink_shown_ = true;
    blink_timer_.start();
  }
  if (!blinks) {
    blink_timer_.stop();
    blink_shown_ = true;
  }
}

// left is the sum of the earlier widths. With the defaults 180, 100, 150 and 50 on a 600-pixel
// bar, panel 3 starts at 430 and is max(50, 170) = 170 wide.
QRect StatusBar::PanelRect(int index) const {
  int left = 0;
  for (int i = 0; i < index; ++i) left += At(widths_, i);
  // The last panel runs to the bar's right end.
  const int width = index == kPanels - 1 ? std::max(At(widths_, index), this->width() - left) : At(widths_, index);
  return QRect(left, 0, width, height());
}

void StatusBar::resizeEvent(QResizeEvent* event) {
  ForgetMeasures();  // large fonts shrink to the bar's height
  QWidget::resizeEvent(event);
}

void StatusBar::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) ForgetMeasures();
  QWidget::changeEvent(event);
}

// Pieces point into fonts_, so the map may be emptied only together with marking every panel
// unmeasured.
void StatusBar::ForgetMeasures() {
  for (Panel& panel : panels_) panel.measured = false;
  fonts_.clear();
}

void StatusBar::paintEvent(QPaintEvent* event) {
  // Restarting the pacer's clock here means an Update within the next refresh interval waits on
  // the timer.
  pacer_.Painted();
  QPainter painter(this);
  painter.fillRect(event->rect(), palette().window());
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawLine(0, 0, width(), 0);
  // Mostly one panel's text has changed: the others are left as they are.
  for (int i = 0; i < kPanels; ++i) {
    if (event->region().intersects(PanelRect(i))) PaintPanel(painter, i);
  }
}

// Height is part of the key, so the same run gets its own shrunk font at each bar height.
StatusBar::RunFont& StatusBar::FontFor(const MarkupRun& run, int height) {
  const FontKey key{run.face, run.pointSize, run.bold, height};
  if (const auto known = fonts_.find(key); known != fonts_.end()) return known->second;
  QFont font = this->font();
  if (!run.face.empty()) font.setFamilies({Q(run.face), this->font().family()});
  if (run.pointSize) font.setPointSize(*run.pointSize);
  if (run.bold) font.setBold(true);
  // Large sizes shrink until a line fits the bar's height, descenders included.
  while (QFontMetrics(font).height() > height && QFontInfo(font).pixelSize() > 6)
    font.setPixelSize(QFontInfo(font).pixelSize() - 1);
  const QFontMetrics metrics(font);
  // std::map keeps element addresses stable across inserts, so the returned reference can be
  // stored in a Piece.
  return fonts_.emplace(key, RunFont{font, metrics.ascent(), metrics.height(), {}}).first->second;
}

// Each character is measured once per font and cached in advances; later frames only add up cached
// numbers.
int StatusBar::Width(RunFont& font, const QString& text) {
  int width = 0;
  for (const QChar c : text) {
    auto known = font.advances.find(c);
    if (known == font.advances.end()) known = font.advances.insert(c, QFontMetrics(font.font).horizontalAdvance(c));
    width += *known;
  }
  return width;
}

void StatusBar::Measure(Panel& panel, int height) {
  panel.pieces.clear();
  for (const MarkupRun& run : panel.runs) {
    RunFont& font = FontFor(run, height);
    Piece piece;
    piece.font = &font;
    if (run.color) piece.color = QColor::fromRgb(*run.color);
    piece.text = Q(run.text);
    piece.blink = run.blink;
    piece.width = Width(font, piece.text);
    panel.pieces.push_back(std::move(piece));
  }
  panel.measured = true;
}

void StatusBar::PaintPanel(QPainter& painter, int index) {
  Panel& panel = At(panels_, index);
  // The panel's frame is inset 1 pixel on the left, 3 at the top, 2 on the right and 1 at the
  // bottom, so a 24-pixel bar gives runs 20 pixels to fit.
  const QRect r = PanelRect(index).adjusted(1, 3, -2, -1);
  QColor text = palette().color(QPalette::WindowText);
  if (panel.button) {
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = r;
    // Drawn sunken while the mouse holds this panel, raised otherwise.
    option.state |= pressed_ == index ? QStyle::State_Sunken : QStyle::State_Raised;
    if (panel.dark) option.palette.setColor(QPalette::Button, kDarkFace);
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
  } else {
    if (panel.dark) painter.fillRect(r, kDarkFace);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(r.adjusted(0, 0, -1, -1));
  }
  // The dark text colour replaces the palette's, but a run's own colour still wins over both.
  if (panel.dark) text = kDarkText;
  if (!panel.measured) Measure(panel, r.height());

  // The runs on one line, centred, clipped to the panel.
  int total = 0;
  for (const Piece& piece : panel.pieces) total += piece.width;
  painter.save();
  painter.setClipRect(r.adjusted(1, 1, -1, -1));
  // The text is centred but starts at least 2 pixels in. With a 96-pixel frame and 60 pixels of
  // text, it starts 18 pixels in; text wider than the frame starts 2 pixels in and is clipped on
  // the right.
  int x = r.left() + std::max(2, (r.width() - total) / 2);
  for (const Piece& piece : panel.pieces) {
    // A hidden blinking piece still advances x, so the other runs keep their places.
    if (!piece.blink || blink_shown_) {
      painter.setFont(piece.font->font);
      painter.setPen(piece.color.value_or(text));
      // Centred on the line as a single line of the font is.
      painter.drawText(x, r.top() + (r.height() - piece.font->lineHeight) / 2 + piece.font->ascent, piece.text);
    }
    x += piece.width;
  }
  painter.restore();
  // Only the last panel gets the focus frame, because the keyboard click goes to it.
  if (index == kPanels - 1 && hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = r.adjusted(2, 2, -2, -2);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }
}

void StatusBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The last panel containing the point wins. A press outside every panel leaves pressed_ at -1.
  pressed_ = -1;
  for (int i = 0; i < kPanels; ++i) {
    if (PanelRect(i).contains(event->position().toPoint())) pressed_ = i;
  }
  if (pressed_ >= 0) update(PanelRect(pressed_));
}

void StatusBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int pressed = pressed_;
  pressed_ = -1;
  // Releasing anywhere raises the pressed panel again, but only a release inside it counts as a
  // click.
  if (pressed < 0) return;
  update(PanelRect(pressed));
  // A click is a press and a release on the same panel.
  if (PanelRect(pressed).contains(event->position().toPoint()) && OnPanelClick) OnPanelClick(pressed);
}

void StatusBar::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Other keys go to QWidget's handling.
  if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter) {
    QWidget::keyPressEvent(event);
    return;
  }
  if (OnPanelClick) OnPanelClick(kPanels - 1);
}

// Focus changes repaint the last panel to draw or remove its focus frame.
void StatusBar::focusInEvent(QFocusEvent* event) {
  update(PanelRect(kPanels - 1));
  QWidget::focusInEvent(event);
}

void StatusBar::focusOutEvent(QFocusEvent* event) {
  update(PanelRect(kPanels - 1));
  QWidget::focusOutEvent(event);
}

}  // namespace pavorik
