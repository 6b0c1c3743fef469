// Streams into memory: a store that grows while its budget lets it, and otherwise
// drops what it holds and only counts.
#include "platform/host/memory_stream.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The sink behind a stream into memory.
struct MemoryStore : StreamSink {
  MemoryBudget* budget = nullptr;
  unsigned char* data = nullptr;
  size_t size = 0;    // bytes held
  size_t room = 0;    // bytes allocated, all of them taken from the budget
  int64_t count = 0;  // bytes written, held or not
  bool dropped = false;
};

bool take_room(MemoryBudget& budget, size_t bytes) {
  int64_t wanted = static_cast<int64_t>(bytes);
  if (budget.left.fetch_sub(wanted) >= wanted) return true;
  budget.left.fetch_add(wanted);
  return false;
}

void give_room(MemoryBudget& budget, size_t bytes) {
  budget.left.fetch_add(static_cast<int64_t>(bytes));
}

void drop_bytes(MemoryStore& store) {
  free(store.data);
  give_room(*store.budget, store.room);
  store.data = nullptr;
  store.size = store.room = 0;
  store.dropped = true;
}

// Makes room for `needed` bytes in all: twice the room there was when the budget
// gives it, so that a growing member is copied a few times only, else just enough.
bool grow(MemoryStore& store, size_t needed) {
  size_t room = store.room * 2 > needed ? store.room * 2 : needed;
  if (!take_room(*store.budget, room - store.room)) {
    room = needed;
    if (!take_room(*store.budget, room - store.room)) return false;
  }
  void* grown = realloc(store.data, room);
  if (grown == nullptr) {
    give_room(*store.budget, room - store.room);
    return false;
  }
  store.data = static_cast<unsigned char*>(grown);
  store.room = room;
  return true;
}

// A write, which always takes every byte: those the budget has no room for are
// dropped, with all that the store held, and from then on only counted.
size_t store_write(StreamSink& sink, const void* data, size_t count) {
  MemoryStore& store = static_cast<MemoryStore&>(sink);
  store.count += static_cast<int64_t>(count);
  if (store.dropped || count == 0) return count;
  if (store.size + count > store.room && !grow(store, store.size + count)) {
    drop_bytes(store);
    return count;
  }
  memcpy(store.data + store.size, data, count);
  store.size += count;
  return count;
}

int64_t store_written(const StreamSink& sink) {
  return static_cast<const MemoryStore&>(sink).count;
}

void release_store(StreamSink* sink) {
  MemoryStore* store = static_cast<MemoryStore*>(sink);
  free(store->data);
  give_room(*store->budget, store->room);
  delete store;
}

}  // namespace

Stream* stream_open_memory(MemoryBudget& budget, size_t expected) {
  MemoryStore* store = new (std::nothrow) MemoryStore;
  if (store == nullptr) return nullptr;
  store->write = store_write;
  store->written = store_written;
  store->release = release_store;
  store->budget = &budget;
  if (expected > 0) {
    if (!take_room(budget, expected)) {
      delete store;
      return nullptr;
    }
    store->data = static_cast<unsigned char*>(malloc(expected));
    store->room = expected;
    if (store->data == nullptr) {
      release_store(store);
      return nullptr;
    }
  }
  Stream* stream = stream_into_sink(store);
  if (stream == nullptr) release_store(store);
  return stream;
}

bool stream_take_bytes(Stream* stream, BufferedBytes& buffered) {
  MemoryStore& store = static_cast<MemoryStore&>(*stream_sink(stream));
  if (store.dropped) return false;
  // Room well beyond the bytes (a member that grew past a doubling) goes back.
  if (store.room - store.size > store.size / 8 && store.size > 0) {
    void* shrunk = realloc(store.data, store.size);
    if (shrunk != nullptr) {
      give_room(*store.budget, store.room - store.size);
      store.data = static_cast<unsigned char*>(shrunk);
      store.room = store.size;
    }
  }
  buffered = BufferedBytes{store.data, store.size, store.room, store.budget};
  store.data = nullptr;
  store.size = store.room = 0;
  return true;
}

void release_buffered_bytes(BufferedBytes& buffered) {
  free(buffered.data);
  if (buffered.budget != nullptr) give_room(*buffered.budget, buffered.room);
  buffered = BufferedBytes{};
}
