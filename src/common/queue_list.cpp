/*
 * Guards a command deque: each method holds the inherited mutex for its whole body, and both
 * pushes wake the registered worker while still holding it.
 */
#include "common/queue_list.h"

namespace velora {

void TQueueList::SetWorker(TWakeable* worker) {
    const auto guard = Lock();
    worker_ = worker;
}

void TQueueList::PushFront(const TCmd& cmd) {
    const auto guard = Lock();
    commands_.push_front(cmd);
    if (worker_) worker_->Wake();
}

void TQueueList::PushBack(const TCmd& cmd) {
    const auto guard = Lock();
    commands_.push_back(cmd);
    if (worker_) worker_->Wake();
}

std::optional<TCmd> TQueueList::PopFront() {
    const auto guard = Lock();
    if (commands_.empty()) return std::nullopt;
    // Copy and pop happen under one lock, so two callers cannot take the same command.
    const TCmd first = commands_.front();
    commands_.pop_front();
    return first;
}

std::size_t TQueueList::Count() const {
    const auto guard = Lock();
    return commands_.size();
}

}  // namespace velora
