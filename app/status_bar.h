#pragma once
// StatusBar1: four panels with centred text, the last one filling the rest of the bar.
// A panel in HTML style renders the small markup of panel_markup.h and blinks the text
// inside <blink>; a panel can be drawn dark or as a push button. A click reports the
// panel's index. Reached with Tab, the bar takes Space or Enter as a click on its last
// panel, the one that offers the update.
#include <QHash>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "viewer/panel_markup.h"
#include "app/repaint_pacer.h"

namespace pavorik {

class StatusBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPanels = 4;

  explicit StatusBar(QWidget* parent = nullptr);

  void SetPanelWidth(int index, int width);
  int PanelWidth(int index) const;
  void SetPanelText(int index, const std::string& text);
  const std::string& PanelText(int index) const;
  // The text without its markup, as the panel shows it.
  std::string ShownText(int index) const;
  // The looks: the text as markup (panel 3 starts so), dark, a push button.
  void SetPanelHtml(int index, bool html);
  void SetPanelDark(int index, bool dark);
  void SetPanelButton(int index, bool button);
  bool PanelHtml(int index) const;
  bool PanelDark(int index) const;
  bool PanelButton(int index) const;
  // Whether blinking text is shown at this moment.
  bool BlinkPhaseShown() const { return blink_shown_; }

  // The rectangle of panel i, in the bar's coordinates.
  QRect PanelRect(int index) const;

  // A click on a panel, with its index counted from 0.
  std::function<void(int index)> OnPanelClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The font a run is drawn in: the bar's font with the run's face, size and weight,
  // shrunk to fit the height, with its characters' widths. Looked up once per kind of
  // run, as the frame handler's texts change for every frame but their fonts do not.
  struct RunFont {
    QFont font;
    int ascent = 0;
    int lineHeight = 0;
    QHash<QChar, int> advances;
  };
  // One run of a panel's text, measured for drawing.
  struct Piece {
    const RunFont* font = nullptr;  // in fonts_, which is emptied only with the measures
    std::optional<QColor> color;    // none: the panel's text colour
    QString text;
    bool blink = false;
    int width = 0;
  };
  struct Panel {
    std::string text;
    std::vector<MarkupRun> runs;  // the text as parsed for display
    // The runs measured; the frame handler rewrites a text for every frame, and
    // measuring fonts costs more than drawing.
    std::vector<Piece> pieces;
    bool measured = false;
    bool html = false;
    bool dark = false;
    bool button = false;
  };
  template <typename A>
  static auto& At(A& array, int index) {
    return array[static_cast<std::size_t>(std::clamp(index, 0, kPanels - 1))];
  }
  void Parse(Panel& panel);
  static bool Blinks(const Panel& panel);
  void Measure(Panel& panel, int height);
  RunFont& FontFor(const MarkupRun& run, int height);
  // A text's width for centring it, from its characters' widths: shaping it only to
  // measure it would cost as much as drawing it, once per frame.
  static int Width(RunFont& font, const QString& text);
  void ForgetMeasures();
  void PaintPanel(QPainter& painter, int index);
  void UpdateBlinkTimer();

  std::array<int, kPanels> widths_{180, 100, 150, 50};
  std::array<Panel, kPanels> panels_;
  struct FontKey {
    std::string face;
    std::optional<int> pointSize;
    bool bold;
    int height;
    auto operator<=>(const FontKey&) const = default;
  };
  std::map<FontKey, RunFont> fonts_;
  int pressed_ = -1;
  bool blink_shown_ = true;
  QTimer blink_timer_;
  RepaintPacer pacer_{this};  // text changes, at the screen's pace
};

}  // namespace pavorik
