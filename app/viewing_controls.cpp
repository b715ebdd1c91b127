/*
 * Lays a picture stage and a corner label over the scroll box, turns each viewing menu item into a
 * window action, and forwards the user's commands to ViewingFeatures, which answers through the
 * ViewingDisplay calls below. Commands come from shortcuts, the context menu and the Menu key, all
 * through Run; the features then call back ShowRecordingMark, ShowStatistics, ShowNotice,
 * SetFitToWindow, SetOrientation or SetFullScreen. Those keep the corner's parts and the stage's
 * look in fields and redraw from them. Event filters keep the stage and corner on top of the
 * scroll box and open the menu on right clicks.
 */
#include "app/viewing_controls.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QTimer>
#include <ctime>
#include <filesystem>

#include "app/cached_label.h"
#include "app/main_window.h"
#include "app/picture_stage.h"
#include "formstate/zel_form_sr.h"
#include "platform/application.h"
#include "viewer/frame_texts.h"
#include "viewer/snapshot_folder.h"
#include "viewing/orientation_store.h"

namespace pavorik {
namespace {

// The banners and the countdown change without a new picture; the stage shows them
// this soon.
constexpr int kStageRefreshMs = 500;
constexpr int kCornerMargin = 8;

// The corner is a rich text label, so a "<" or "&" in a statistics line or notice would otherwise
// be read as markup.
QString Escaped(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped(); }

}  // namespace

// The lambdas hold application and window by reference, so both must outlive the settings; the
// video port is read from the edit box on each call, and a text that is not a number gives 0.
ViewingSettings MakeViewingSettings(const Application& application, TZelFormSR& store, const MainWindow& window) {
  ViewingSettings settings;
  // Recordings go where snapshots go.
  settings.recordingFolder = [&application] {
    return SnapshotFolder(std::filesystem::path(application.ExeName()).parent_path()).string();
  };
  settings.localTime = &LocalTimeNow;
  settings.orientations = std::make_shared<FormStateOrientationStore>(store);
  settings.drops = SystemDropCounter();
  settings.videoPort = [&window] { return QString::fromStdString(window.Text(Control::edLocalRxPort)).toInt(); };
  return settings;
}

// The stage and corner are made siblings of the scroll box in its parent, so copying the box's
// geometry places them exactly over it.
ViewingControls::ViewingControls(MainWindow& window, std::shared_ptr<Dispatcher> dispatcher, ViewingSettings settings)
    : window_(window), area_(window.Widget(Control::ScrollBox1)) {
  QWidget* parent = area_->parentWidget();
  stage_ = new PictureStage(window.Widget(Control::pnlBackground), &window.ImgCam(), parent);
  corner_ = new CachedLabel(parent);
  corner_->setObjectName("pictureCorner");
  corner_->setAttribute(Qt::WA_TransparentForMouseEvents);
  corner_->setTextFormat(Qt::RichText);
  corner_->setStyleSheet(
      "QLabel { background: rgba(0, 0, 0, 235); color: white; padding: 4px; "
      "font-family: monospace; font-size: 12px; }");
  corner_->hide();
  stage_refresh_ = new QTimer(this);
  stage_refresh_->setInterval(kStageRefreshMs);
  connect(stage_refresh_, &QTimer::timeout, stage_, [this] { stage_->Refresh(); });
  // Without a visible stage the camera image shows the picture itself, so a new picture needs no
  // stage refresh.
  window.ImgCam().OnPictureChanged = [this] {
    if (stage_->isVisible()) stage_->Refresh();
  };

  // The box itself reports resizes and moves; its viewport and the stage's viewport report right
  // clicks; the window reports its closing.
  area_->installEventFilter(this);
  static_cast<QScrollArea*>(area_)->viewport()->installEventFilter(this);
  stage_->viewport()->installEventFilter(this);
  window.installEventFilter(this);
  // Made only after the stage, corner and timer exist, because it is handed this object as its
  // display and any display call it makes goes to them.
  features_ = std::make_unique<ViewingFeatures>(std::move(dispatcher), std::make_shared<SteadyClock>(), *this,
                                                std::move(settings));
  AddActions();
  FollowPictureArea();
}

// The picture callback captures this, so it is cleared before the members it uses go away.
ViewingControls::~ViewingControls() {
  window_.ImgCam().OnPictureChanged = nullptr;
  window_.removeEventFilter(this);
  features_.reset();  // completes a recording
}

// Each action sits on the window with a window-wide shortcut, so its key works wherever the focus
// is; actions_ keys each one by its command for Run, SyncChecks and ShowMenu.
void ViewingControls::AddActions() {
  for (const ViewingMenuItem& item : ViewingMenu()) {
    auto* action = new QAction(QString::fromUtf8(item.text), this);
    action->setShortcut(QKeySequence(QString::fromUtf8(item.shortcut)));
    action->setShortcutContext(Qt::WindowShortcut);
    action->setCheckable(item.checkable);
    const ViewingCommand command = item.command;
    connect(action, &QAction::triggered, this, [this, command] { Run(command); });
    window_.addAction(action);
    actions_[command] = action;
  }
  // Esc leaves full screen, and is left alone otherwise.
  auto* leave = new QAction(this);
  leave->setShortcut(QKeySequence(QString::fromUtf8(kLeaveFullScreenShortcut)));
  // Disabled until SetFullScreen(true) enables it, so outside full screen the key reaches the
  // widgets as usual.
  leave->setEnabled(false);
  connect(leave, &QAction::triggered, this, [this] { Run(ViewingCommand::LeaveFullScreen); });
  window_.addAction(leave);
  actions_[ViewingCommand::LeaveFullScreen] = leave;
  // The Menu key opens the picture's menu wherever the focus is.
  menu_key_ = new QAction(this);
  menu_key_->setShortcut(QKeySequence(Qt::Key_Menu));
  // The menu opens a quarter into the area: for an 800x600 area, at (200, 150) in its coordinates.
  connect(menu_key_, &QAction::triggered, this,
          [this] { ShowMenu(area_->mapToGlobal(QPoint(area_->width() / 4, area_->height() / 4))); });
  window_.addAction(menu_key_);
}

// A failing command goes to the window's exception handler when one is set and is dropped
// otherwise; the check marks are synced either way, so they follow the features' state even after
// a failure.
void ViewingControls::Run(ViewingCommand command) {
  try {
    features_->Run(command);
  } catch (const std::exception& e) {
    if (window_.OnException) window_.OnException(e);
  }
  SyncChecks();
}

void ViewingControls::SyncChecks() {
  for (const ViewingMenuItem& item : ViewingMenu())
    if (item.checkable) actions_[item.command]->setChecked(features_->Checked(item.command));
}

// Enabled states are set only while the menu is open and all menu actions are enabled again after
// exec returns, which blocks until the menu closes.
void ViewingControls::ShowMenu(const QPoint& globalPosition) {
  SyncChecks();
  QMenu menu(&window_);
  menu.setObjectName("pictureMenu");
  for (const ViewingMenuItem& item : ViewingMenu()) {
    if (item.separatorBefore) menu.addSeparator();
    menu.addAction(actions_[item.command]);
    // Greyed while it would do nothing; the shortcuts stay on (they do nothing then).
    actions_[item.command]->setEnabled(features_->Enabled(item.command));
  }
  menu.exec(globalPosition);
  for (const ViewingMenuItem& item : ViewingMenu()) actions_[item.command]->setEnabled(true);
}

// Close is let through after leaving full screen; a context menu event from any other watched
// object opens the menu and is consumed.
bool ViewingControls::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_) {
    // Leaving full screen before the window closes: the geometry kept is the normal one.
    if (event->type() == QEvent::Close) Run(ViewingCommand::LeaveFullScreen);
    return false;
  }
  if (watched == area_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
    FollowPictureArea();
  } else if (event->type() == QEvent::ContextMenu) {
    ShowMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
    return true;
  }
  return false;
}

void ViewingControls::FollowPictureArea() {
  stage_->setGeometry(area_->geometry());
  corner_->move(area_->geometry().topLeft() + QPoint(kCornerMargin, kCornerMargin));
  corner_->raise();
}

void ViewingControls::ShowRecordingMark(bool recording) {
  recording_ = recording;
  UpdateCorner();
}

void ViewingControls::ShowStatistics(const std::vector<std::string>& lines) {
  statistics_ = lines;
  UpdateCorner();
}

void ViewingControls::ShowNotice(const std::string& text) {
  notice_ = text;
  UpdateCorner();
}

// Parts come in this order: the REC mark, each statistics line, then the notice; with a recording
// and one statistics line the label shows two lines joined by a break, and with no parts it is
// hidden and its text left as it was.
void ViewingControls::UpdateCorner() {
  QStringList parts;
  if (recording_) parts << "<span style='color:#ff3030; font-weight:bold'>&#9679; REC</span>";
  for (const std::string& line : statistics_) parts << Escaped(line);
  if (!notice_.empty()) parts << "<span style='color:#ffd040'>" + Escaped(notice_) + "</span>";
  corner_->setVisible(!parts.isEmpty());
  if (parts.isEmpty()) return;
  corner_->SetCachedText(parts.join("<br>"));
  corner_->raise();
}

void ViewingControls::SetFitToWindow(bool fit) {
  fit_ = fit;
  UpdateStage();
}

void ViewingControls::SetOrientation(Orientation orientation) {
  orientation_ = orientation;
  UpdateStage();
}

// The stage is needed only when the picture is fitted or turned; otherwise the camera image is
// told it is shown in place and the timer stops.
void ViewingControls::UpdateStage() {
  const bool shown = fit_ || !orientation_.IsIdentity();
  stage_->SetLook(orientation_, fit_);
  stage_->setVisible(shown);
  window_.ImgCam().SetShownElsewhere(shown);
  if (shown) {
    stage_->raise();
    corner_->raise();
    stage_->Refresh();
    stage_refresh_->start();
  } else {
    stage_refresh_->stop();
  }
}

// The previous state is stored without the full screen bit and restored on leaving: a maximised
// window becomes Maximized|FullScreen, then Maximized again.
void ViewingControls::SetFullScreen(bool fullScreen) {
  actions_[ViewingCommand::LeaveFullScreen]->setEnabled(fullScreen);
  if (fullScreen) {
    before_full_screen_ = window_.windowState() & ~Qt::WindowFullScreen;
    window_.setWindowState(before_full_screen_ | Qt::WindowFullScreen);
  } else {
    window_.setWindowState(before_full_screen_);
  }
}

}  // namespace pavorik
