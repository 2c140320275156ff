// Synchronous events. Listeners (an object and one of its member functions)
// run in the order they were added, on the thread that raises the event.
// Adding a listener that is already there moves it to the end. A raise copies
// the listener list under the event's own lock and calls the copy without it,
// so a listener may add listeners or raise further events; such changes take
// effect from the next raise.
#pragma once
#include <algorithm>
#include <functional>
#include <mutex>
#include <vector>

template <typename ArgType>
class ofEvent {
public:
    ofEvent() = default;
    // Copying an event copies nobody's subscription; it starts empty.
    ofEvent(const ofEvent&) {}
    ofEvent& operator=(const ofEvent&) { return *this; }

    template <typename Listener>
    void add(Listener* listener, void (Listener::*method)(ArgType&)) {
        std::lock_guard<std::mutex> guard(lock);
        removeLocked(Key{listener, toKey(method)});
        entries.push_back(Entry{Key{listener, toKey(method)},
                                [listener, method](ArgType& a) { (listener->*method)(a); }});
    }

    template <typename Listener>
    void remove(Listener* listener, void (Listener::*method)(ArgType&)) {
        std::lock_guard<std::mutex> guard(lock);
        removeLocked(Key{listener, toKey(method)});
    }

    /// Calls every listener with `args`. `sender` is accepted for the callers'
    /// sake; listeners receive only the arguments.
    void notify(const void* sender, ArgType& args) {
        (void)sender;
        std::vector<Entry> copy;
        {
            std::lock_guard<std::mutex> guard(lock);
            copy = entries;
        }
        for (auto& entry : copy) entry.call(args);
    }

    size_t listenerCount() const {
        std::lock_guard<std::mutex> guard(lock);
        return entries.size();
    }

private:
    // A member function pointer is identified by its bytes; the listener
    // object by its address.
    struct Key {
        const void* object;
        std::vector<unsigned char> method;
        bool operator==(const Key& o) const { return object == o.object && method == o.method; }
    };
    struct Entry {
        Key key;
        std::function<void(ArgType&)> call;
    };

    template <typename M>
    static std::vector<unsigned char> toKey(M method) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(&method);
        return std::vector<unsigned char>(p, p + sizeof(M));
    }
    void removeLocked(const Key& key) {
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const Entry& e) { return e.key == key; }),
                      entries.end());
    }

    mutable std::mutex lock;
    std::vector<Entry> entries;
};

template <typename ArgType, typename Listener>
void ofAddListener(ofEvent<ArgType>& event, Listener* listener, void (Listener::*method)(ArgType&)) {
    event.add(listener, method);
}

template <typename ArgType, typename Listener>
void ofRemoveListener(ofEvent<ArgType>& event, Listener* listener, void (Listener::*method)(ArgType&)) {
    event.remove(listener, method);
}

template <typename ArgType, typename Sender>
void ofNotifyEvent(ofEvent<ArgType>& event, ArgType& args, Sender* sender) {
    event.notify(sender, args);
}
