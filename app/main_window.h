#pragma once
// Form1's window on Qt Widgets: every control of the main window at its designed place,
// size, caption, hint, colour and font, the docking of its five regions, and the view
// operations and form services that the viewer's logic and the components use.
#include <QMainWindow>
#include <array>
#include <functional>
#include <map>

#include "app/picture_view.h"
#include "app/status_bar.h"
#include "platform/form.h"
#include "viewer/view.h"
#include "viewer/view_event.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QTableWidget;
class QTextEdit;
class QToolButton;

namespace pavorik {

class Lamp;

class MainWindow : public QMainWindow, public TForm, public MainView {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 1082;
  static constexpr int kClientHeight = 669;
  static constexpr int kMinWidth = 745;
  static constexpr int kMinHeight = 660;

  MainWindow();
  ~MainWindow() override;

  // The controls' events (clicks by the user, the list's double click and resize, a
  // change of cbResolution by the user) and the window's own resize.
  std::function<void(Control, ViewEvent)> OnControlEvent;
  std::function<void()> OnFormResize;
  // Where exceptions from handlers go (the application's central handler).
  std::function<void(const std::exception&)> OnException;

  // Destruction starts: raises OnDestroy while the window and its components exist.
  void FireDestroy();

  // The widget behind a control, for tests and screenshots.
  QWidget* Widget(Control c) const { return widgets_[static_cast<std::size_t>(c)]; }
  StatusBar& StatusBar1() const { return *statusBar_; }
  PictureView& ImgCam() const { return *imgCam_; }
  QTableWidget& LV1() const { return *lv1_; }
  TColor Color(Control c) const;
  // The icon a picture button shows now, as an image.
  QImage Glyph(Control c) const;
  // Whether the hourglass is up.
  bool HourGlass() const { return hourGlass_; }

  // --- TForm ---
  int Left() const override;
  void SetLeft(int value) override;
  int Top() const override;
  void SetTop(int value) override;
  int Width() const override;
  void SetWidth(int value) override;
  int Height() const override;
  void SetHeight(int value) override;
  TWindowState WindowState() const override;
  void SetWindowState(TWindowState value) override;
  // A Qt window opens where Left and Top put it: every placement is the designed one.
  void SetPosition(TPosition) override {}
  int ScreenWidth() const override;
  int ScreenHeight() const override;

  // --- MainView ---
  void SetVisible(Control c, bool value) override;
  bool Visible(Control c) const override;
  void SetWidth(Control c, int value) override;
  void SetHeight(Control c, int value) override;
  int Width(Control c) const override;
  int Height(Control c) const override;
  void SetColor(Control c, TColor value) override;
  void SetCaption(Control c, const std::string& value) override;
  void SetDefault(Control c, bool value) override;
  std::string Text(Control c) const override;
  void SetEnabled(Control c, bool value) override;
  void SetItems(Control c, const std::vector<std::string>& items) override;
  int ItemIndex(Control c) const override;
  void SetItemIndex(Control c, int index) override;
  bool Checked(Control c) const override;
  void SetFocus(Control c) override;
  int Tag(Control c) const override;
  void SetTag(Control c, int value) override;
  void LoadGlyph(Control c, std::span<const std::uint8_t> bytes) override;
  void Repaint(Control c) override;
  int Min() const override;
  int Max() const override;
  int Position() const override;
  void SetMin(int value) override;
  void SetMax(int value) override;
  void SetPosition(int value) override;
  void SetPicture(const Picture& picture) override;
  void ClearPicture() override;
  void SetPanelText(int index, const std::string& text) override;
  void SetPanelHtml(int index, bool html) override;
  void SetPanelDark(int index, bool dark) override;
  void SetPanelButton(int index, bool button) override;
  void ListClear() override;
  void ListInsert(int row, const std::string& address, int imageIndex) override;
  void ListSetImageIndex(int row, int imageIndex) override;
  void ListBeginUpdate() override;
  void ListEndUpdate() override;
  int ListSelCount() const override;
  int ListSelected() const override;
  void ListSetColumnWidth(int column, int width) override;
  void MemoCaretToEnd() override;
  void MemoSetSelStyle(bool bold) override;
  void MemoSetSelColor(TColor color) override;
  void MemoSelText(const std::string& text) override;
  int MemoLineCount() const override;
  void MemoCaretToLine(int line) override;
  void MemoScrollCaret() override;
  bool MemoHideSelection() const override { return memoHideSelection_; }
  void MemoSetHideSelection(bool value) override { memoHideSelection_ = value; }
  void SetScreenCursor(TCursor cursor) override;

  // Shows or hides the window; showing it raises OnShow first.
  void setVisible(bool visible) override;

  // The camera list as it stands: rows, a row's whole address and its mark image.
  int ListCount() const;
  std::string ListAddress(int row) const;
  int ListImageIndex(int row) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControlPanel();
  void BuildCamList();
  void BuildPictureArea();
  void BuildStatusAndLog();
  void Relayout();
  void PlaceBanners();
  void SetTabOrder();
  void Fire(Control c, ViewEvent e);
  void Guard(const std::function<void()>& fn);
  void Register(Control c, QWidget* w);
  QToolButton* SpeedButton(Control c, QWidget* parent, QRect geometry, const QString& hint, int glyphSize);
  QPushButton* Button(Control c, QWidget* parent, QRect geometry, const QString& caption);
  QLabel* Label(Control c, QWidget* parent, QPoint at, const QString& caption);

  std::array<QWidget*, static_cast<std::size_t>(Control::Memo1) + 1> widgets_{};
  std::map<Control, int> tags_;
  std::map<Control, TColor> colors_;

  QWidget* central_ = nullptr;
  QWidget* controlPanel_ = nullptr;
  QGroupBox* grbxUDPsrv_ = nullptr;
  Lamp* pnlLED_ = nullptr;
  Lamp* pnlCamAttach_ = nullptr;
  QComboBox* comboBox1_ = nullptr;
  QLineEdit* edLocalRxPort_ = nullptr;
  QPushButton* btnSrvStart_ = nullptr;
  QSlider* tBar_ = nullptr;
  QFrame* panel1_ = nullptr;
  QFrame* panel2_ = nullptr;
  QFrame* camList_ = nullptr;
  QTableWidget* lv1_ = nullptr;
  QScrollArea* scrollBox1_ = nullptr;
  QWidget* background_ = nullptr;
  PictureView* imgCam_ = nullptr;
  QLabel* imgHeader1_ = nullptr;
  QLabel* imgHeader2_ = nullptr;
  QLabel* lbRebootTimeout_ = nullptr;
  StatusBar* statusBar_ = nullptr;
  QTextEdit* memo1_ = nullptr;

  int controlPanelHeight_ = 103;
  int camListWidth_ = 144;
  bool memoHideSelection_ = true;
  bool hourGlass_ = false;
  int listUpdates_ = 0;
};

}  // namespace pavorik
