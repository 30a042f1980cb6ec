#pragma once
// The UI-thread seam on Qt: closures run by the event loop of the context object's thread.
// Posts to a context that is gone are dropped.
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include "common/ui_thread.h"

namespace korvane::shell {

class QtUiThread : public UiThread {
 public:
  explicit QtUiThread(QObject* context) : context_(context) {}
  void Post(std::function<void()> fn) override {
    QMetaObject::invokeMethod(context_, std::move(fn), Qt::QueuedConnection);
  }
  void Invoke(std::function<void()> fn) override {
    if (QThread::currentThread() == context_->thread())
      fn();
    else
      QMetaObject::invokeMethod(context_, std::move(fn), Qt::BlockingQueuedConnection);
  }

 private:
  QObject* context_;
};

}  // namespace korvane::shell
