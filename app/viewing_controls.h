#pragma once
// The viewer's additions in the Qt window: the picture's context menu and the keyboard
// shortcuts, the corner over the picture (recording mark, live statistics, notices),
// the turned or fitted picture, and full screen. The logic is ViewingFeatures; this
// only shows what it says and passes the user's commands to it.
#include <QObject>
#include <QPoint>
#include <map>
#include <memory>

#include "viewing/viewing_features.h"

class QAction;
class QTimer;

namespace pavorik {

class Application;
class CachedLabel;
class MainWindow;
class PictureStage;
class TZelFormSR;

// Recordings go beside the snapshots, named by the local time; orientations are kept
// in the form state store's typed settings; the lost count is the video socket's.
ViewingSettings MakeViewingSettings(const Application& application, TZelFormSR& store, const MainWindow& window);

class ViewingControls : public QObject, public ViewingDisplay {
 public:
  ViewingControls(MainWindow& window, std::shared_ptr<Dispatcher> dispatcher, ViewingSettings settings);
  ~ViewingControls() override;

  ViewingFeatures& Features() { return *features_; }
  QAction* Action(ViewingCommand command) const { return actions_.at(command); }
  // The context menu at a point of the screen, as a right click opens it.
  void ShowMenu(const QPoint& globalPosition);

  // --- ViewingDisplay ---
  void ShowRecordingMark(bool recording) override;
  void ShowStatistics(const std::vector<std::string>& lines) override;
  void ShowNotice(const std::string& text) override;
  void SetFitToWindow(bool fit) override;
  void SetFullScreen(bool fullScreen) override;
  void SetOrientation(Orientation orientation) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AddActions();
  void Run(ViewingCommand command);
  void SyncChecks();
  void UpdateCorner();
  void UpdateStage();
  void FollowPictureArea();

  MainWindow& window_;
  QWidget* area_;  // ScrollBox1
  PictureStage* stage_;
  CachedLabel* corner_;
  QTimer* stage_refresh_;
  std::map<ViewingCommand, QAction*> actions_;
  QAction* menu_key_ = nullptr;
  std::unique_ptr<ViewingFeatures> features_;

  bool recording_ = false;
  std::vector<std::string> statistics_;
  std::string notice_;
  bool fit_ = false;
  Orientation orientation_;
  Qt::WindowStates before_full_screen_ = Qt::WindowNoState;
};

}  // namespace pavorik
