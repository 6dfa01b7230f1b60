#pragma once

// The calling thread's object of type T, kept between uses so that a use can start from the last
// one's memory instead of allocating and clearing it again. Null once the thread's object has been
// destroyed at thread exit: a use ending after that (a static one's) disposes of its own memory
// instead of keeping it. T's destructor frees whatever is kept in it.
template <class T>
T* MThreadKept() {
  struct Holder {
    T object;
    bool closed = false;
    ~Holder() { closed = true; }
  };
  thread_local Holder holder;
  return holder.closed ? nullptr : &holder.object;
}
