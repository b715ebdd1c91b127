/*
 * Builds the viewer's single window by hand at the design's fixed pixel positions and exposes it
 * to the program's logic through the MainView and TForm accessors, which are all keyed by Control
 * values. Each widget is stored under its Control by Register, so the accessors find it through
 * Widget(c); colours, tags, the list's update depth and the hour-glass flag are kept beside it. Qt
 * signals and events flow back out as the On… callbacks (OnControlEvent, OnTrackBarChange,
 * OnPanelClick, the form events), and each goes through Guard, so a std::exception thrown by the
 * logic reaches OnException instead of leaving the slot. The four Build steps must run before
 * Relayout, which places the panels from the window size, controlPanelHeight_ and camListWidth_
 * and runs again whenever one of those changes.
 */
#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <algorithm>
#include <stdexcept>

#include "app/qt_text.h"

// The design pictures are compiled into this static library; a static library's
// resources must be registered by hand.
static void InitDesignResources() { Q_INIT_RESOURCE(pavorik); }

namespace pavorik {
namespace {

// Group boxes as the window was designed: the frame starts half a caption below the
// top, and the caption sits on the frame line over the panel's colour.
QString GroupBoxStyle(TColor background) {
  // %1 becomes the colour as six hexadecimal digits, padded with zeros on the left, so 0xFF is
  // written 0000ff.
  return QString(
             "QGroupBox { border: 1px solid #A0A0A0; border-radius: 2px; margin-top: 6px; }"
             "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 5px;"
             " padding: 0px 1px; background-color: #%1; }")
      .arg(background, 6, 16, QChar('0'));
}

// The value is read as 0xRRGGBB; QColor::fromRgb ignores the top byte, so every colour made here
// is opaque.
QColor C(TColor color) { return QColor::fromRgb(color); }

// Fonts by pixel size, as the window was designed; the family falls back to a similar
// sans serif where Tahoma and Verdana are missing.
QFont PixelFont(const char* family, int pixels, bool bold = false) {
  // The size is set in pixels, like the design's geometry, and the style hint lets the font
  // matcher choose a sans serif substitute when the family is missing.
  QFont font(family);
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixels);
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  return font;
}
QFont Verdana(int pixels = 11, bool bold = false) { return PixelFont("Verdana", pixels, bold); }

// Without auto-fill, a child widget does not paint its Window colour, and the parent would show
// through.
void Fill(QWidget* w, TColor color) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, C(color));
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

// Base is the role of an edit field's text area, so input fields get their colour there rather
// than on the frame around it.
void SetBase(QWidget* w, TColor color) {
  QPalette p = w->palette();
  p.setColor(QPalette::Base, C(color));
  w->setPalette(p);
}

constexpr TColor kControlPanelColor = 0xF2F2F2;
constexpr TColor kCamListColor = 0xBFBFBF;
constexpr TColor kPictureAreaColor = 0x2A2A2A;
constexpr TColor kSilver = 0xC0C0C0;
constexpr TColor kEditColor = 0xFFFFEA;
constexpr TColor kGray = 0x808080;
constexpr TColor kValueColor = 0x0080FF;
// Used in Relayout for the bottom strip; the status bar keeps this height even when shown at a
// different size.
constexpr int kStatusBarHeight = 25;
// PlaceBanners keeps this many pixels between a banner's bottom and the picture panel's bottom.
constexpr int kBannerBottomGap = 20;
// The width of the list's first column, which holds only the mark icon; column 1 takes the
// remaining 132 - 25 = 107 pixels.
constexpr int kMarkColumn = 25;

// Indexed by the mark number that ListInsert and ListSetImageIndex receive, from 0 to 2.
const char* const kMarkFiles[] = {":/pavorik/mark_idle.png", ":/pavorik/mark_live.png", ":/pavorik/mark_lost.png"};

bool IsEnter(const QKeyEvent* event) { return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter; }

// The image list of the camera marks.
QIcon MarkIcon(int index) {
  // Loaded once, on the first call, from the compiled resources.
  static const std::array<QIcon, 3> icons = {QIcon(kMarkFiles[0]), QIcon(kMarkFiles[1]), QIcon(kMarkFiles[2])};
  // Any index outside 0 to 2, such as -1, gives an empty icon, so the row shows no mark.
  if (index < 0 || index >= 3) return QIcon();
  return icons[static_cast<std::size_t>(index)];
}

// A glyph bitmap as a speed button shows it: the colour of its bottom-left pixel is
// transparent.
QPixmap GlyphPixmap(QImage image) {
  if (image.isNull()) return QPixmap();
  // ARGB32 gives every pixel a 32-bit QRgb word with an alpha channel, so the scan lines below can
  // be read and written as QRgb arrays.
  image = image.convertToFormat(QImage::Format_ARGB32);
  const QRgb transparent = image.pixel(0, image.height() - 1);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // Only the RGB parts are compared: a pixel that matches the corner colour in RGB but not in
      // alpha still becomes fully transparent (0).
      if ((line[x] & 0xFFFFFF) == (transparent & 0xFFFFFF)) line[x] = 0;
    }
  }
  return QPixmap::fromImage(image);
}

}  // namespace

// A lamp: a small panel with a single black border, filled with its colour.
class Lamp : public QWidget {
 public:
  Lamp(QWidget* parent, TColor color) : QWidget(parent), color_(color) {}
  void SetColor(TColor color) {
    color_ = color;
    update();
  }
  TColor Color() const { return color_; }

 protected:
  // The whole rectangle is filled first, then the one-pixel border is drawn over its edge.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), C(color_));
    painter.setPen(Qt::black);
    // The rectangle is shrunk by one pixel because a one-pixel pen draws on the right and bottom
    // edge coordinates; on a 17 by 9 lamp the border lines lie at x 0 and 16, y 0 and 8.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }

 private:
  TColor color_;
};

// Paints a row's sub-item cells on the brush colour that the logic picks for the row.
class RowColorDelegate : public QStyledItemDelegate {
 public:
  RowColorDelegate(QObject* parent, MainView& view) : QStyledItemDelegate(parent), view_(view) {}
  // OnListRowColor is asked again for each cell it paints, with that cell's row index.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Column 0 keeps the default background behind its mark; the fill goes down first, so the
    // selection highlight and the text are painted over it.
    if (index.column() > 0 && view_.OnListRowColor)
      painter->fillRect(option.rect, C(view_.OnListRowColor(index.row())));
    QStyledItemDelegate::paint(painter, option, index);
  }

 private:
  MainView& view_;
};

MainWindow::MainWindow() : QMainWindow(nullptr), TForm(nullptr) {
  // The resources must be registered before any ":/pavorik/" picture or icon below is loaded.
  InitDesignResources();
  TComponent::SetName("Form1");
  setObjectName("Form1");
  setWindowTitle("Pavorik ");
  QIcon icon;
  // Several sizes, so the platform can pick the one nearest to the size it shows.
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addFile(QString(":/pavorik/icon_%1.png").arg(size));
  setWindowIcon(icon);
  setFont(PixelFont("Tahoma", 11));

  central_ = new QWidget(this);
  central_->setObjectName("ClientArea");
  setCentralWidget(central_);
  // The central widget's resize is caught in eventFilter, which calls Relayout.
  central_->installEventFilter(this);

  BuildControlPanel();
  BuildCamList();
  BuildPictureArea();
  BuildStatusAndLog();

  setMinimumSize(kMinWidth, kMinHeight);
  resize(kClientWidth, kClientHeight);
  // Relayout dereferences the panels, the status bar and the log made by all four Build steps, so
  // it can run only after them.
  Relayout();
  // Every control in the tab chain must already be registered, which the Build steps have done.
  SetTabOrder();
}

void MainWindow::SetTabOrder() {
  // As the window reads: the server group, the picture buttons, the second row, the
  // picture options on the right, then the camera list, the picture and the status bar.
  const Control order[] = {Control::ComboBox1,
                           Control::edLocalRxPort,
                           Control::btnSrvStart,
                           Control::btnFlash,
                           Control::btnSnapshot,
                           Control::btnGrayscale,
                           Control::btnColorBars,
                           Control::btnFlipHorizontal,
                           Control::cbResolution,
                           Control::Button1,
                           Control::cbWhiteBalance,
                           Control::Button2,
                           Control::SpeedButton1,
                           Control::Button4,
                           Control::tBar,
                           Control::rbSaturation,
                           Control::rbContrast,
                           Control::rbBrightness,
                           Control::rbSharpness,
                           Control::rbJpegQuality,
                           Control::btnPictureOptionsSET,
                           Control::Button3,
                           Control::LV1,
                           Control::ScrollBox1,
                           Control::StatusBar1};
  // Each pair of neighbours is chained; the 25 entries give 24 calls.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(Widget(order[i - 1]), Widget(order[i]));
}

MainWindow::~MainWindow() {
  // SetScreenCursor pushes one override cursor while hourGlass_ is set, and this pops it so the
  // wait cursor does not outlive the window.
  if (hourGlass_) QApplication::restoreOverrideCursor();
}

void MainWindow::Register(Control c, QWidget* w) {
  // widgets_ is indexed by the Control's numeric value, which is how Widget(c) finds the control
  // later.
  widgets_[static_cast<std::size_t>(c)] = w;
  static const char* const kNames[] = {"pnlControlPanel",
                                       "grbxUDPsrv",
                                       "pnlLED",
                                       "pnlCamAttach",
                                       "Label5",
                                       "ComboBox1",
                                       "Label6",
                                       "edLocalRxPort",
                                       "btnSrvStart",
                                       "btnFlash",
                                       "btnSnapshot",
                                       "btnGrayscale",
                                       "btnColorBars",
                                       "btnFlipHorizontal",
                                       "SpeedButton1",
                                       "Label1",
                                       "cbResolution",
                                       "Button1",
                                       "Label2",
                                       "cbWhiteBalance",
                                       "Button2",
                                       "Button4",
                                       "GroupBox1",
                                       "tBar",
                                       "lbValue",
                                       "rbSaturation",
                                       "rbContrast",
                                       "rbBrightness",
                                       "rbSharpness",
                                       "rbJpegQuality",
                                       "btnPictureOptionsSET",
                                       "pnlCamList",
                                       "Button3",
                                       "LV1",
                                       "ScrollBox1",
                                       "pnlBackground",
                                       "imgCam",
                                       "imgHeader1",
                                       "imgHeader2",
                                       "lbRebootTimeout",
                                       "StatusBar1",
                                       "Memo1"};
  // The names are indexed by Control value, so Memo1 must be the last Control, and adding a
  // Control without a name here stops the build.
  static_assert(std::size(kNames) == static_cast<std::size_t>(Control::Memo1) + 1);
  w->setObjectName(kNames[static_cast<std::size_t>(c)]);
}

QToolButton* MainWindow::SpeedButton(Control c, QWidget* parent, QRect geometry, const QString& hint, int glyphSize) {
  auto* button = new QToolButton(parent);
  Register(c, button);
  button->setGeometry(geometry);
  // Flat until the mouse is over it.
  button->setAutoRaise(true);
  button->setIconSize(QSize(glyphSize, glyphSize));
  // Reached with Tab, and Space or Enter presses them; a click leaves the focus where it was.
  button->setFocusPolicy(Qt::TabFocus);
  // The filter turns Enter on a focused tool button into a click (see eventFilter).
  button->installEventFilter(this);
  if (!hint.isEmpty()) {
    button->setToolTip(hint);
    // The design's hints carry spaces around the words; the accessible name drops them.
    button->setAccessibleName(hint.trimmed());
  }
  connect(button, &QToolButton::clicked, this, [this, c] { Fire(c, ViewEvent::Click); });
  return button;
}

QPushButton* MainWindow::Button(Control c, QWidget* parent, QRect geometry, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  Register(c, button);
  button->setGeometry(geometry);
  // Focus does not make this button the default one; only setDefault and SetDefault decide which
  // button Enter presses.
  button->setAutoDefault(false);
  connect(button, &QPushButton::clicked, this, [this, c] { Fire(c, ViewEvent::Click); });
  return button;
}

QLabel* MainWindow::Label(Control c, QWidget* parent, QPoint at, const QString& caption) {
  auto* label = new QLabel(caption, parent);
  Register(c, label);
  label->move(at);
  // Sized to the caption in the label's current font; a later change of font needs another
  // adjustSize.
  label->adjustSize();
  return label;
}

void MainWindow::BuildControlPanel() {
  controlPanel_ = new QWidget(central_);
  Register(Control::pnlControlPanel, controlPanel_);
  Fill(controlPanel_, kControlPanelColor);
  controlPanel_->setFont(Verdana());

  // The server group; its bold caption leaves room for the two lamps on its line.
  grbxUDPsrv_ = new QGroupBox("                UDP SERWER ", controlPanel_);
  Register(Control::grbxUDPsrv, grbxUDPsrv_);
  grbxUDPsrv_->setGeometry(7, 10, 246, 56);
  grbxUDPsrv_->setFont(Verdana(11, true));
  grbxUDPsrv_->setStyleSheet(GroupBoxStyle(kControlPanelColor));
  pnlLED_ = new Lamp(grbxUDPsrv_, clBlue);
  Register(Control::pnlLED, pnlLED_);
  // At y 2, inside the group's top margin, the lamps sit on the frame line beside the caption.
  pnlLED_->setGeometry(13, 2, 17, 9);
  pnlCamAttach_ = new Lamp(grbxUDPsrv_, clGreen);
  Register(Control::pnlCamAttach, pnlCamAttach_);
  pnlCamAttach_->setGeometry(32, 2, 17, 9);
  for (auto [c, x, text] : {std::tuple{Control::Label5, 6, "Local IP:"}, std::tuple{Control::Label6, 133, "RX Port"}}) {
    QLabel* label = Label(c, grbxUDPsrv_, QPoint(x, 13), text);
    label->setFont(Verdana(9));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, C(kGray));
    label->setPalette(p);
    // Label() sized the label in the group's bold font; this sizes it again in the smaller font
    // just set.
    label->adjustSize();
  }
  comboBox1_ = new QComboBox(grbxUDPsrv_);
  Register(Control::ComboBox1, comboBox1_);
  comboBox1_->setEditable(true);
  // Typing an address does not add it to the list; the typed text is read back through
  // Text(ComboBox1).
  comboBox1_->setInsertPolicy(QComboBox::NoInsert);
  comboBox1_->setGeometry(6, 28, 121, 21);
  comboBox1_->setFont(Verdana());
  comboBox1_->setEditText("0.0.0.0");
  SetBase(comboBox1_, kEditColor);
  edLocalRxPort_ = new QLineEdit("3344", grbxUDPsrv_);
  Register(Control::edLocalRxPort, edLocalRxPort_);
  edLocalRxPort_->setGeometry(133, 28, 45, 19);
  edLocalRxPort_->setFont(Verdana());
  edLocalRxPort_->setTextMargins(0, 0, 0, 0);
  SetBase(edLocalRxPort_, kEditColor);
  btnSrvStart_ = Button(Control::btnSrvStart, grbxUDPsrv_, QRect(184, 24, 56, 25), "START");
  btnSrvStart_->setFont(Verdana());
  // keyPressEvent presses this button on Enter while it stays the default, visible and enabled.
  btnSrvStart_->setDefault(true);

  // The picture buttons.
  SpeedButton(Control::btnFlash, controlPanel_, QRect(258, 15, 49, 49), " FLASH LIGHT - ON / OFF ", 32);
  QToolButton* snapshot = SpeedButton(Control::btnSnapshot, controlPanel_, QRect(308, 15, 49, 49), QString(), 32);
  snapshot->setIcon(QIcon(":/pavorik/glyph_snapshot.png"));
  snapshot->setAccessibleName("Snapshot");  // the design gives it no hint
  SpeedButton(Control::btnGrayscale, controlPanel_, QRect(358, 15, 49, 49), " Black & White / RGB - TOGGLE ", 32);
  SpeedButton(Control::btnColorBars, controlPanel_, QRect(408, 15, 49, 49), " Color Bars - ON / OFF ", 32)
      ->setIcon(QIcon(":/pavorik/glyph_colorbars.png"));
  SpeedButton(Control::btnFlipHorizontal, controlPanel_, QRect(461, 15, 49, 49), " Flip horizontal - Mirror ", 32)
      ->setIcon(QIcon(":/pavorik/glyph_mirror.png"));
  SpeedButton(Control::SpeedButton1, controlPanel_, QRect(411, 74, 24, 23), " RESET - ESP32 ", 16)
      ->setIcon(QIcon(":/pavorik/glyph_restart.png"));

  // The second row: frame size, white balance, defaults.
  Label(Control::Label1, controlPanel_, QPoint(7, 79), "res: ");
  auto* cbResolution = new QComboBox(controlPanel_);
  Register(Control::cbResolution, cbResolution);
  // Index 1 is the 640x480 entry, matching the status bar's "Res: 640x480" and the 640x480 picture
  // panel.
  cbResolution->addItems({" 480x320 HVGA ", " 640x480 VGA", " 800x600 SVGA", "1024x768 XGA", "1280x720 HD"});
  cbResolution->setCurrentIndex(1);
  cbResolution->setGeometry(35, 75, 116, 21);
  // Only the user's choice is a change; the program's selection raises nothing.
  connect(cbResolution, &QComboBox::activated, this, [this] { Fire(Control::cbResolution, ViewEvent::Change); });
  Button(Control::Button1, controlPanel_, QRect(151, 74, 34, 23), "SET");
  QLabel* label2 = Label(Control::Label2, controlPanel_, QPoint(197, 80), "white balance:");
  label2->setAlignment(Qt::AlignRight | Qt::AlignTop);
  auto* cbWhiteBalance = new QComboBox(controlPanel_);
  Register(Control::cbWhiteBalance, cbWhiteBalance);
  cbWhiteBalance->addItems({"AUTO", "SUNNY", "CLOUDY", "OFFICE", "HOME"});
  cbWhiteBalance->setCurrentIndex(0);
  cbWhiteBalance->setGeometry(285, 76, 74, 21);
  Button(Control::Button2, controlPanel_, QRect(359, 75, 34, 23), "SET");
  Button(Control::Button4, controlPanel_, QRect(448, 78, 59, 19), "defaults");

  // The picture options.
  auto* groupBox1 = new QGroupBox(" Picture options ", controlPanel_);
  Register(Control::GroupBox1, groupBox1);
  groupBox1->setGeometry(514, 5, 206, 93);
  // A narrow gap between the radio buttons' marks and texts keeps "JPG Quality" inside
  // the group with fonts wider than the design's.
  groupBox1->setStyleSheet(GroupBoxStyle(kControlPanelColor) + "QRadioButton { spacing: 3px; }");
  tBar_ = new QSlider(Qt::Horizontal, groupBox1);
  Register(Control::tBar, tBar_);
  tBar_->setGeometry(5, 19, 100, 26);
  // Five positions from -2 to 2; a page step jumps two, for example from 0 to 2.
  tBar_->setRange(-2, 2);
  tBar_->setValue(0);
  tBar_->setSingleStep(1);
  tBar_->setPageStep(2);
  tBar_->setTickPosition(QSlider::TicksBelow);
  tBar_->setTickInterval(1);
  // Every change of the position, also by the program or by clamping, is reported.
  connect(tBar_, &QSlider::valueChanged, this, [this] {
    if (OnTrackBarChange) Guard(OnTrackBarChange);
  });
  // Starts at "0", the slider's starting position.
  auto* lbValue = new QLabel("0", groupBox1);
  Register(Control::lbValue, lbValue);
  lbValue->setGeometry(13, 59, 45, 18);
  lbValue->setAlignment(Qt::AlignCenter);
  lbValue->setFont(Verdana(16, true));
  QPalette valuePalette = lbValue->palette();
  valuePalette.setColor(QPalette::WindowText, C(kValueColor));
  lbValue->setPalette(valuePalette);
  const std::tuple<Control, int, const char*> radios[] = {{Control::rbSaturation, 10, "Saturation"},
                                                          {Control::rbContrast, 25, "Contrast"},
                                                          {Control::rbBrightness, 41, "Brightness"},
                                                          {Control::rbSharpness, 57, "Sharpness"},
                                                          {Control::rbJpegQuality, 73, "JPG Quality"}};
  for (auto [c, y, text] : radios) {
    auto* radio = new QRadioButton(text, groupBox1);
    Register(c, radio);
    radio->setGeometry(116, y, 84, 17);
    // Widened only when the text needs more than 84 pixels, and never past 206 - 116 - 2 = 88, so
    // the button stays inside the 206-pixel group: a hint of 95 gives 88, and one of 80 keeps 84.
    if (radio->sizeHint().width() > 84) radio->resize(std::min(radio->sizeHint().width(), 206 - 116 - 2), 17);
    const Control control = c;
    // A radio button's click comes when it becomes the checked one.
    connect(radio, &QRadioButton::toggled, this, [this, control](bool on) {
      if (on) Fire(control, ViewEvent::Click);
    });
  }
  // The toggled handlers are already connected, so this raises a Click for rbSaturation through
  // Fire unless OnControlEvent is still empty.
  static_cast<QRadioButton*>(Widget(Control::rbSaturation))->setChecked(true);
  Button(Control::btnPictureOptionsSET, groupBox1, QRect(63, 56, 34, 24), "SET");

  // A one-pixel grey line under the control panel, placed by Relayout; it has no Control, so the
  // logic cannot reach it.
  panel1_ = new QFrame(central_);
  panel1_->setObjectName("Panel1");
  Fill(panel1_, kGray);
}

void MainWindow::BuildCamList() {
  camList_ = new QFrame(central_);
  Register(Control::pnlCamList, camList_);
  camList_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  camList_->setLineWidth(1);
  Fill(camList_, kCamListColor);
  camList_->setFont(Verdana());
  Button(Control::Button3, camList_, QRect(6, 5, 132, 23), "Refresh Cam List");

  // Three columns: the mark icon, the camera's address, and a third that is kept at zero width.
  lv1_ = new QTableWidget(0, 3, camList_);
  Register(Control::LV1, lv1_);
  lv1_->setAccessibleName("Cameras");
  lv1_->setTabKeyNavigation(false);  // arrows move between cameras; Tab leaves the list
  lv1_->setGeometry(6, 34, 132, 191);
  lv1_->horizontalHeader()->hide();
  lv1_->verticalHeader()->hide();
  lv1_->setShowGrid(true);
  lv1_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lv1_->setSelectionMode(QAbstractItemView::SingleSelection);
  lv1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lv1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lv1_->setIconSize(QSize(16, 16));
  lv1_->setWordWrap(false);
  lv1_->verticalHeader()->setDefaultSectionSize(18);
  // Without a zero minimum, the header would hold the third column at its minimum width instead of
  // the 0 set below.
  lv1_->horizontalHeader()->setMinimumSectionSize(0);
  lv1_->setColumnWidth(0, kMarkColumn);
  lv1_->setColumnWidth(1, 132 - kMarkColumn);
  lv1_->setColumnWidth(2, 0);
  lv1_->setHorizontalHeaderLabels({"", "IP", ""});
  // The delegate's parent is the table, so it is deleted with it.
  lv1_->setItemDelegate(new RowColorDelegate(lv1_, *this));
  // The view gets its resize and key events, but mouse events go to its viewport, so both need the
  // filter.
  lv1_->installEventFilter(this);
  lv1_->viewport()->installEventFilter(this);

  // A one-pixel grey divider between the camera list and the picture, placed by Relayout.
  panel2_ = new QFrame(central_);
  panel2_->setObjectName("Panel2");
  Fill(panel2_, kGray);
}

void MainWindow::BuildPictureArea() {
  scrollBox1_ = new QScrollArea(central_);
  Register(Control::ScrollBox1, scrollBox1_);
  scrollBox1_->setFrameShape(QFrame::NoFrame);
  // The background keeps the size that SetWidth and SetHeight give it, and the scroll area shows
  // scroll bars when it is larger than the viewport.
  scrollBox1_->setWidgetResizable(false);
  scrollBox1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Fill(scrollBox1_->viewport(), kPictureAreaColor);
  // Both the viewport and the scroll area are filled, so any space not covered by the background
  // shows the picture-area colour.
  Fill(scrollBox1_, kPictureAreaColor);

  // Made without a parent; setWidget at the end of this function reparents it into the scroll
  // area, which then owns it.
  background_ = new QWidget();
  Register(Control::pnlBackground, background_);
  Fill(background_, kSilver);
  background_->resize(640, 480);
  imgCam_ = new PictureView(background_);
  Register(Control::imgCam, imgCam_);
  imgCam_->setGeometry(0, 0, 640, 480);
  imgHeader1_ = new QLabel(background_);
  Register(Control::imgHeader1, imgHeader1_);
  imgHeader1_->setPixmap(QPixmap(":/pavorik/imgHeader1.png"));
  imgHeader2_ = new QLabel(background_);
  Register(Control::imgHeader2, imgHeader2_);
  imgHeader2_->setPixmap(QPixmap(":/pavorik/imgHeader2.png"));
  // Both banners share one geometry, so showing one and hiding the other swaps them in place.
  imgHeader2_->hide();
  lbRebootTimeout_ = new QLabel("19 sec", background_);
  Register(Control::lbRebootTimeout, lbRebootTimeout_);
  lbRebootTimeout_->setFont(Verdana(29, true));
  QPalette p = lbRebootTimeout_->palette();
  p.setColor(QPalette::WindowText, C(clBlue));
  lbRebootTimeout_->setPalette(p);
  // The designed box, widened where this machine's font needs more room for "19 sec".
  lbRebootTimeout_->setGeometry(361, 245, std::max(105, lbRebootTimeout_->sizeHint().width()),
                                std::max(35, lbRebootTimeout_->sizeHint().height()));
  lbRebootTimeout_->hide();
  // Needs only the background's height, 480 here, which puts the banners at y 480 - 20 - 62 = 398.
  PlaceBanners();
  scrollBox1_->setWidget(background_);
}

void MainWindow::BuildStatusAndLog() {
  statusBar_ = new StatusBar(central_);
  Register(Control::StatusBar1, statusBar_);
  statusBar_->SetPanelText(0, "Disconnected");
  statusBar_->SetPanelText(1, "Res: 640x480");
  statusBar_->SetPanelText(2, "Frame: 0 KB");
  statusBar_->setAccessibleName("Status");
  statusBar_->OnPanelClick = [this](int index) {
    // The index is captured by reference but used at once, inside Guard, while it is still alive.
    if (OnPanelClick) Guard([&] { OnPanelClick(index); });
  };

  memo1_ = new QTextEdit(central_);
  Register(Control::Memo1, memo1_);
  memo1_->setReadOnly(true);
  memo1_->setAcceptRichText(true);
  memo1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo1_->setLineWrapMode(QTextEdit::NoWrap);
  QFont font = PixelFont("Courier New", 15);
  // Typewriter hint for the fallback family, and glyphs drawn without anti-aliasing.
  font.setStyleHint(QFont::TypeWriter, QFont::NoAntialias);
  memo1_->setFont(font);
  QPalette p = memo1_->palette();
  p.setColor(QPalette::Base, Qt::black);
  p.setColor(QPalette::Text, Qt::white);
  memo1_->setPalette(p);
  memo1_->hide();  // the error log is written, never shown
}

void MainWindow::PlaceBanners() {
  // Anchored to the panel's left and bottom edges.
  const int y = background_->height() - kBannerBottomGap - 62;
  imgHeader1_->setGeometry(15, y, 365, 62);
  imgHeader2_->setGeometry(15, y, 365, 62);
}

void MainWindow::Relayout() {
  // The client area is the whole window (no menu, no Qt status bar); the central
  // widget only learns its size once Qt's layout runs.
  const int w = width();
  const int h = height();
  controlPanel_->setGeometry(0, 0, w, controlPanelHeight_);
  panel1_->setGeometry(0, controlPanelHeight_, w, 1);
  // A hidden status bar still gets its geometry below, but takes no room, so the list and the
  // picture reach the bottom.
  const int statusHeight = statusBar_->isHidden() ? 0 : kStatusBarHeight;
  statusBar_->setGeometry(0, h - kStatusBarHeight, w, kStatusBarHeight);
  const int top = controlPanelHeight_ + 1;
  const int bottom = h - statusHeight;
  const int listWidth = camList_->isHidden() ? 0 : camListWidth_;
  // The max keeps sizes from going negative when the window is shorter than the control panel.
  // With an 800x600 window, a 105-pixel control panel, a 145-pixel list and the status bar shown,
  // top is 106, bottom is 575, the list is 145x469, the divider sits at x 145 and the picture
  // starts at x 146 with a width of 654.
  camList_->setGeometry(0, top, listWidth, std::max(0, bottom - top));
  panel2_->setGeometry(listWidth, top, 1, std::max(0, bottom - top));
  scrollBox1_->setGeometry(listWidth + 1, top, std::max(0, w - listWidth - 1), std::max(0, bottom - top));
  // Anchored to the client area's right and bottom edges.
  memo1_->setGeometry(w - (kClientWidth - 950), h - (kClientHeight - 576), 124, 62);
}

// Only exceptions derived from std::exception are caught; any other kind passes through. With
// OnException empty, the caught exception is dropped.
void MainWindow::Guard(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    if (OnException) OnException(e);
  }
}

void MainWindow::Fire(Control c, ViewEvent e) {
  if (OnControlEvent) Guard([&] { OnControlEvent(c, e); });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // statusBar_ is checked because the filter is installed before the Build steps create the
  // widgets that Relayout moves.
  if (watched == central_ && event->type() == QEvent::Resize && statusBar_) {
    Relayout();
  } else if (lv1_ && watched == lv1_ && event->type() == QEvent::Resize) {
    Fire(Control::LV1, ViewEvent::Resize);
  } else if (lv1_ && watched == lv1_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    // The press before it has already selected the row under the mouse.
    Fire(Control::LV1, ViewEvent::DblClick);
    // Consumed, so the table itself does not also act on the double click.
    return true;
  } else if (event->type() == QEvent::KeyPress && IsEnter(static_cast<QKeyEvent*>(event))) {
    if (lv1_ && watched == lv1_) {
      // Enter attaches the row with the cursor as a double click on it does.
      const int row = lv1_->currentRow();
      // With no current row, Enter is consumed and nothing is raised.
      if (row < 0) return true;
      lv1_->selectRow(row);
      Fire(Control::LV1, ViewEvent::DblClick);
      return true;
    }
    if (auto* button = qobject_cast<QToolButton*>(watched)) {
      button->click();
      // Consumed, so the key is not passed on toward keyPressEvent, which would press START.
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  Relayout();
  // The panels are placed before OnFormResize runs, so the callback sees the new layout.
  if (OnFormResize) Guard(OnFormResize);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Enter presses the default button wherever the focus is, unless the focused
  // control took the key itself.
  if (IsEnter(event) && btnSrvStart_->isDefault() && btnSrvStart_->isVisibleTo(this) && btnSrvStart_->isEnabled()) {
    btnSrvStart_->click();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  bool canClose = true;
  // OnCloseQuery can set canClose to false to keep the window open; if it throws, canClose keeps
  // the value it had at that moment.
  if (OnCloseQuery) Guard([&] { OnCloseQuery(this, canClose); });
  if (!canClose) {
    event->ignore();
    return;
  }
  TCloseAction action = TCloseAction::caHide;
  if (OnClose) Guard([&] { OnClose(this, action); });
  // Only caNone keeps the window open; any other action that OnClose picks, caHide included, lets
  // the close go ahead.
  if (action == TCloseAction::caNone) {
    event->ignore();
    return;
  }
  event->accept();
}

void MainWindow::setVisible(bool visible) {
  // OnShow comes only on the change from hidden to shown, and before Qt shows the window, so the
  // handler can change it before it first appears.
  if (visible && isHidden() && OnShow) Guard([&] { OnShow(this); });
  QMainWindow::setVisible(visible);
}

void MainWindow::FireDestroy() {
  // The destructor does not call this; OnDestroy is raised only when FireDestroy is called.
  if (OnDestroy) Guard([&] { OnDestroy(this); });
}

// --- TForm ---

int MainWindow::Left() const { return pos().x(); }
// pos() is the position of the window frame, while width() and height() measure the client area
// inside it.
void MainWindow::SetLeft(int value) { move(value, pos().y()); }
int MainWindow::Top() const { return pos().y(); }
void MainWindow::SetTop(int value) { move(pos().x(), value); }
int MainWindow::Width() const { return width(); }
void MainWindow::SetWidth(int value) { resize(value, height()); }
int MainWindow::Height() const { return height(); }
void MainWindow::SetHeight(int value) { resize(width(), value); }

TWindowState MainWindow::WindowState() const {
  const Qt::WindowStates state = windowState();
  // Minimized is tested first, so a maximized window that is minimized reads wsMinimized; full
  // screen reads as wsMaximized.
  if (state & Qt::WindowMinimized) return TWindowState::wsMinimized;
  if (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) return TWindowState::wsMaximized;
  return TWindowState::wsNormal;
}

void MainWindow::SetWindowState(TWindowState value) {
  switch (value) {
    // The whole state is replaced, so wsNormal also clears full screen and minimized.
    case TWindowState::wsMaximized: setWindowState(Qt::WindowMaximized); break;
    case TWindowState::wsMinimized: setWindowState(Qt::WindowMinimized); break;
    case TWindowState::wsNormal: setWindowState(Qt::WindowNoState); break;
  }
}

int MainWindow::ScreenWidth() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // The primary screen's size in device-independent pixels, or 0 when there is no screen.
  return screen ? screen->size().width() : 0;
}

int MainWindow::ScreenHeight() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->size().height() : 0;
}

// --- MainView ---

void MainWindow::SetVisible(Control c, bool value) {
  QWidget* w = Widget(c);
  if (!w) return;
  w->setVisible(value);
  // Only these two change the layout; Relayout reads their hidden flags to size the picture area.
  if (c == Control::pnlCamList || c == Control::StatusBar1) Relayout();
}

bool MainWindow::Visible(Control c) const {
  const QWidget* w = Widget(c);
  // isHidden is the widget's own flag, so a control inside a hidden parent still reads as visible.
  return w && !w->isHidden();
}

void MainWindow::SetWidth(Control c, int value) {
  // A negative width becomes 0.
  value = std::max(0, value);
  switch (c) {
    case Control::pnlCamList:
      // Remembered and applied by Relayout, and kept while the list is hidden, so showing the list
      // again restores it.
      camListWidth_ = value;
      Relayout();
      return;
    case Control::pnlBackground: background_->resize(value, background_->height()); return;
    default:
      // A control that Relayout places, such as the status bar, gets its size back at the next
      // Relayout.
      if (QWidget* w = Widget(c)) w->resize(value, w->height());
  }
}

void MainWindow::SetHeight(Control c, int value) {
  value = std::max(0, value);
  switch (c) {
    case Control::pnlControlPanel:
      controlPanelHeight_ = value;
      Relayout();
      return;
    case Control::pnlBackground:
      background_->resize(background_->width(), value);
      // The banners move with the panel's new bottom edge.
      PlaceBanners();
      return;
    default:
      if (QWidget* w = Widget(c)) w->resize(w->width(), value);
  }
}

int MainWindow::Width(Control c) const {
  // The remembered width, even while the list is hidden and shows at 0.
  if (c == Control::pnlCamList) return camListWidth_;
  const QWidget* w = Widget(c);
  return w ? w->width() : 0;
}

int MainWindow::Height(Control c) const {
  if (c == Control::pnlControlPanel) return controlPanelHeight_;
  const QWidget* w = Widget(c);
  return w ? w->height() : 0;
}

void MainWindow::SetColor(Control c, TColor value) {
  // Remembered for Color, so a colour reads back exactly as it was set.
  colors_[c] = value;
  if (c == Control::pnlLED) {
    pnlLED_->SetColor(value);
  } else if (c == Control::pnlCamAttach) {
    pnlCamAttach_->SetColor(value);
  } else if (QWidget* w = Widget(c)) {
    // Sets the Window colour and turns on auto-fill, as done for the panels at build time.
    Fill(w, value);
  }
}

TColor MainWindow::Color(Control c) const {
  if (c == Control::pnlLED) return pnlLED_->Color();
  if (c == Control::pnlCamAttach) return pnlCamAttach_->Color();
  const auto it = colors_.find(c);
  if (it != colors_.end()) return it->second;
  const QWidget* w = Widget(c);
  // The palette's Window colour with its alpha byte masked off, or 0 when the control has no
  // widget.
  return w ? static_cast<TColor>(w->palette().color(QPalette::Window).rgb() & 0xFFFFFF) : 0;
}

void MainWindow::SetCaption(Control c, const std::string& value) {
  QWidget* w = Widget(c);
  // Buttons, labels and group boxes take a caption; any other widget ignores it.
  if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    button->setText(Q(value));
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    label->setText(Q(value));
    // lbValue and lbRebootTimeout keep their designed boxes, in which the text is centred or
    // fitted; other labels shrink or grow to the new text.
    if (c != Control::lbValue && c != Control::lbRebootTimeout) label->adjustSize();
  } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
    group->setTitle(Q(value));
  }
}

void MainWindow::SetDefault(Control c, bool value) {
  // Only push buttons have a default; for btnSrvStart this decides whether keyPressEvent presses
  // it on Enter.
  if (auto* button = qobject_cast<QPushButton*>(Widget(c))) button->setDefault(value);
}

std::string MainWindow::Text(Control c) const {
  const QWidget* w = Widget(c);
  // For the editable ComboBox1, currentText is the typed text, even when it matches no item.
  if (auto* combo = qobject_cast<const QComboBox*>(w)) return S(combo->currentText());
  if (auto* edit = qobject_cast<const QLineEdit*>(w)) return S(edit->text());
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) return S(button->text());
  if (auto* label = qobject_cast<const QLabel*>(w)) return S(label->text());
  if (auto* group = qobject_cast<const QGroupBox*>(w)) return S(group->title());
  // The log's widget matches none of the casts above, so it is tested by its Control.
  if (c == Control::Memo1) return S(memo1_->toPlainText());
  return std::string();
}

void MainWindow::SetEnabled(Control c, bool value) {
  if (QWidget* w = Widget(c)) w->setEnabled(value);
}

void MainWindow::SetItems(Control c, const std::vector<std::string>& items) {
  auto* combo = qobject_cast<QComboBox*>(Widget(c));
  if (!combo) return;
  // The shown text is read before clear(), which would drop it.
  const QString text = combo->currentText();
  combo->clear();
  for (const std::string& item : items) combo->addItem(Q(item));
  // No item stays selected, even if the kept text equals one of the new items.
  combo->setCurrentIndex(-1);
  if (combo->isEditable()) combo->setEditText(text);
}

int MainWindow::ItemIndex(Control c) const {
  const auto* combo = qobject_cast<const QComboBox*>(Widget(c));
  // -1 for a control that is not a combo box, or for a combo with no item selected.
  return combo ? combo->currentIndex() : -1;
}

void MainWindow::SetItemIndex(Control c, int index) {
  auto* combo = qobject_cast<QComboBox*>(Widget(c));
  // -1 is accepted and clears the selection; any other index outside the items is ignored, so with
  // five items 5 does nothing and 4 selects the last one.
  if (!combo || index < -1 || index >= combo->count()) return;
  combo->setCurrentIndex(index);
}

bool MainWindow::Checked(Control c) const {
  const auto* button = qobject_cast<const QAbstractButton*>(Widget(c));
  // False for any control that is not a button.
  return button && button->isChecked();
}

void MainWindow::SetFocus(Control c) {
  if (QWidget* w = Widget(c)) w->setFocus(Qt::OtherFocusReason);
}

int MainWindow::Tag(Control c) const {
  const auto it = tags_.find(c);
  // A free integer per control; 0 until SetTag stores one.
  return it == tags_.end() ? 0 : it->second;
}

void MainWindow::SetTag(Control c, int value) { tags_[c] = value; }

void MainWindow::LoadGlyph(Control c, std::span<const std::uint8_t> bytes) {
  auto* button = qobject_cast<QAbstractButton*>(Widget(c));
  // A control that is not a button is ignored before the bytes are read.
  if (!button) return;
  QImage image;
  if (!image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "BMP"))
    throw std::runtime_error("Bitmap image is not valid");
  button->setIcon(QIcon(GlyphPixmap(image)));
}

QImage MainWindow::Glyph(Control c) const {
  const auto* button = qobject_cast<const QAbstractButton*>(Widget(c));
  if (!button || button->icon().isNull()) return QImage();
  // Rendered at no more than the button's icon size (32 pixels for the picture buttons, 16 for the
  // reset button), not as the loaded bitmap.
  return button->icon().pixmap(button->iconSize()).toImage();
}

void MainWindow::Repaint(Control c) {
  // Paints at once, without waiting for the event loop.
  if (QWidget* w = Widget(c)) w->repaint();
}

int MainWindow::Min() const { return tBar_->minimum(); }
int MainWindow::Max() const { return tBar_->maximum(); }
int MainWindow::Position() const { return tBar_->value(); }
// QSlider clamps its value into a new range, and the valueChanged handler reports that move
// through OnTrackBarChange.
void MainWindow::SetMin(int value) { tBar_->setMinimum(value); }
void MainWindow::SetMax(int value) { tBar_->setMaximum(value); }
// A value outside the range is clamped; a change of value raises OnTrackBarChange.
void MainWindow::SetPosition(int value) { tBar_->setValue(value); }

void MainWindow::SetPicture(const Picture& picture) { imgCam_->SetPicture(picture); }
void MainWindow::ClearPicture() { imgCam_->ClearPicture(); }

void MainWindow::SetPanelText(int index, const std::string& text) { statusBar_->SetPanelText(index, text); }
void MainWindow::SetPanelHtml(int index, bool html) { statusBar_->SetPanelHtml(index, html); }
void MainWindow::SetPanelDark(int index, bool dark) { statusBar_->SetPanelDark(index, dark); }
void MainWindow::SetPanelButton(int index, bool button) { statusBar_->SetPanelButton(index, button); }

// Setting zero rows deletes every row's items.
void MainWindow::ListClear() { lv1_->setRowCount(0); }
int MainWindow::ListCount() const { return lv1_->rowCount(); }

void MainWindow::ListInsert(int row, const std::string& address, int imageIndex) {
  // The column is a hundred pixels wide: a long text is laid out only as far as it
  // can show, so that answers of many kilobytes keep painting and scrolling quick.
  static constexpr qsizetype kShownCharacters = 80;
  const QString text = Q(address);
  auto* mark = new QTableWidgetItem(MarkIcon(imageIndex), QString());
  // The mark number is kept with the item, so ListImageIndex can read it and ListSetImageIndex can
  // compare against it.
  mark->setData(Qt::UserRole, imageIndex);
  auto* item =
      new QTableWidgetItem(text.size() > kShownCharacters ? text.left(kShownCharacters) + QChar(0x2026) : text);
  // The full text is kept here and is what ListAddress returns.
  item->setData(Qt::UserRole, text);
  // Inserting shifts the rows at and below this index down by one.
  lv1_->insertRow(row);
  lv1_->setItem(row, 0, mark);
  lv1_->setItem(row, 1, item);
  // The zero-width third column still gets an empty item in each row.
  lv1_->setItem(row, 2, new QTableWidgetItem());
}

std::string MainWindow::ListAddress(int row) const {
  const QTableWidgetItem* item = lv1_->item(row, 1);
  // The full, untruncated address, or an empty string for a row that does not exist.
  return item ? S(item->data(Qt::UserRole).toString()) : std::string();
}

int MainWindow::ListImageIndex(int row) const {
  const QTableWidgetItem* item = lv1_->item(row, 0);
  // -1 for a row that does not exist.
  return item ? item->data(Qt::UserRole).toInt() : -1;
}

void MainWindow::ListSetImageIndex(int row, int imageIndex) {
  QTableWidgetItem* item = lv1_->item(row, 0);
  // A missing row is ignored, and an unchanged mark leaves the item untouched, so calling this
  // every tick costs nothing.
  if (!item || item->data(Qt::UserRole).toInt() == imageIndex) return;
  item->setIcon(MarkIcon(imageIndex));
  item->setData(Qt::UserRole, imageIndex);
}

void MainWindow::ListBeginUpdate() {
  // Begin and End calls nest: only the outermost pair turns painting off and on again, so Begin,
  // Begin, End leaves it off until the second End.
  if (listUpdates_++ == 0) lv1_->setUpdatesEnabled(false);
}

void MainWindow::ListEndUpdate() {
  // An End with no open Begin is ignored and cannot turn the count negative.
  if (listUpdates_ > 0 && --listUpdates_ == 0) lv1_->setUpdatesEnabled(true);
}

// The table allows a single selection, so this is 0 or 1.
int MainWindow::ListSelCount() const { return static_cast<int>(lv1_->selectionModel()->selectedRows().size()); }

int MainWindow::ListSelected() const {
  const QModelIndexList rows = lv1_->selectionModel()->selectedRows();
  if (rows.isEmpty()) return -1;
  int first = rows.front().row();
  // The lowest selected row, or -1 when none is selected.
  for (const QModelIndex& index : rows) first = std::min(first, index.row());
  return first;
}

void MainWindow::ListSetColumnWidth(int column, int width) { lv1_->setColumnWidth(column, std::max(0, width)); }

void MainWindow::MemoCaretToEnd() {
  // The format from MemoSetSelStyle and MemoSetSelColor applies to the next insertion, so they are
  // called before MemoSelText.
  QTextCursor cursor = memo1_->textCursor();
  cursor.movePosition(QTextCursor::End);
  memo1_->setTextCursor(cursor);
}

void MainWindow::MemoSetSelStyle(bool bold) {
  QTextCharFormat format = memo1_->currentCharFormat();
  format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
  memo1_->setCurrentCharFormat(format);
}

void MainWindow::MemoSetSelColor(TColor color) {
  QTextCharFormat format = memo1_->currentCharFormat();
  format.setForeground(C(color));
  memo1_->setCurrentCharFormat(format);
}

void MainWindow::MemoSelText(const std::string& text) {
  // A line's CR LF is one paragraph break here.
  QString value = Q(text);
  // CR LF is replaced first; done the other way round, each CR LF would become two line breaks.
  // "a\r\nb\rc" becomes "a\nb\nc".
  value.replace("\r\n", "\n");
  value.replace('\r', '\n');
  QTextCursor cursor = memo1_->textCursor();
  // The text takes the format last set by MemoSetSelStyle and MemoSetSelColor.
  cursor.insertText(value, memo1_->currentCharFormat());
  memo1_->setTextCursor(cursor);
}

int MainWindow::MemoLineCount() const {
  // As a rich edit counts: a final empty line after a line break is no line.
  const QTextDocument* doc = memo1_->document();
  int count = doc->blockCount();
  // "one\ntwo\n" has three blocks, the last one empty, and counts 2; an empty log has one empty
  // block and counts 0.
  if (doc->lastBlock().text().isEmpty()) --count;
  return std::max(0, count);
}

void MainWindow::MemoCaretToLine(int line) {
  QTextCursor cursor = memo1_->textCursor();
  // Lines are counted from 0; a line past the end moves the caret to the end instead.
  const QTextBlock block = memo1_->document()->findBlockByNumber(line);
  if (block.isValid())
    cursor.setPosition(block.position());
  else
    cursor.movePosition(QTextCursor::End);
  memo1_->setTextCursor(cursor);
}

void MainWindow::MemoScrollCaret() { memo1_->ensureCursorVisible(); }

void MainWindow::SetScreenCursor(TCursor cursor) {
  const bool hourGlass = cursor == TCursor::crHourGlass;
  // Asking again for the state already in force does nothing, so each setOverrideCursor stays
  // paired with one restoreOverrideCursor; Qt stacks override cursors.
  if (hourGlass == hourGlass_) return;
  hourGlass_ = hourGlass;
  // Only crHourGlass shows the wait cursor; any other cursor value restores the normal one.
  if (hourGlass)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

}  // namespace pavorik
