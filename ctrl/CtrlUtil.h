// Utility types the controller access layer uses (texts and lists).
// Temporary minimal forms until the utility layer is merged.
#pragma once
#include <cstdlib>
#include <cstring>

#ifndef TARNIX_HAVE_UTIL_STRING
class string;
// Owns a heap buffer of myCapacity bytes that holds myLength characters and a closing 0. Every
// constructor allocates it, even for an empty text (length 0, capacity 1), so c_str() gives a
// readable text from the start.
class apstring {
public:
    apstring() : myLength(0), myCapacity(1), myCstring(new char[1]) { myCstring[0] = 0; }
    // Members are initialised in declaration order (length, capacity, buffer), and each uses the
    // one before: "abc" gives 3, then 4, and the copy of 4 bytes includes the closing 0. s must
    // not be null, as strlen reads it.
    apstring(const char* s) : myLength((int)std::strlen(s)), myCapacity(myLength + 1),
        myCstring(new char[myCapacity]) { std::memcpy(myCstring, s, myCapacity); }
    apstring(const apstring& o) : apstring(o.c_str()) {}
    virtual ~apstring() { delete[] myCstring; }
    apstring& operator=(const apstring& o) {
        // The old buffer is freed before the copy, so assigning a text to itself would read freed
        // memory without this test.
        if (this != &o) { delete[] myCstring; myLength = o.myLength; myCapacity = myLength + 1;
            myCstring = new char[myCapacity]; std::memcpy(myCstring, o.myCstring, myCapacity); }
        return *this;
    }
    int length() const { return myLength; }
    const char* c_str() const { return myCstring; }
protected:
    int myLength;
    int myCapacity;
    char* myCstring;
};
inline bool operator==(const apstring& a, const apstring& b) { return std::strcmp(a.c_str(), b.c_str()) == 0; }
class string : public apstring {
public:
    string() {}
    string(const char* s) : apstring(s) {}
    string(const apstring& o) : apstring(o) {}
    string(const string& o) : apstring(o) {}
    ~string() override {}
    string& operator=(const string& o) { apstring::operator=(o); return *this; }
};
#endif

#ifndef TARNIX_HAVE_UTIL_LIST
template <class T>
class List {
public:
    explicit List(unsigned char capacity) : count_(0), capacity_(capacity) {}
    virtual ~List() {}
    virtual T get(unsigned char index) = 0;
    virtual void add(T element) = 0;
    virtual void remove(unsigned char index) = 0;
protected:
    unsigned char count_;
    unsigned char capacity_;
};

template <class T>
class ArrayList : public List<T> {
public:
    explicit ArrayList(unsigned char capacity)
        : List<T>(capacity), items_(capacity ? new T[capacity] : nullptr) {}
    ~ArrayList() override { delete[] items_; }
    // Two lists sharing items_ would both delete it, hence no copying.
    ArrayList(const ArrayList&) = delete;
    ArrayList& operator=(const ArrayList&) = delete;
    unsigned char count() const { return this->count_; }
    // The index is not checked; callers keep it below count().
    T get(unsigned char index) override { return items_[index]; }
    void add(T element) override {
        if (this->count_ >= this->capacity_) {
            // Grows by 4 in 8 bits: 252 + 4 wraps to 0, which the next test catches, and the
            // element is then dropped without notice.
            unsigned char cap = (unsigned char)(this->capacity_ + 4);
            if (cap <= this->capacity_) return;
            T* n = new T[cap];
            for (unsigned char i = 0; i < this->count_; ++i) n[i] = items_[i];
            delete[] items_;
            items_ = n;
            this->capacity_ = cap;
        }
        items_[this->count_++] = element;
    }
    void remove(unsigned char index) override {
        if (index >= this->count_) return;
        // Later elements move down one place, keeping their order; the capacity stays as it is.
        for (unsigned char i = index; i + 1 < this->count_; ++i) items_[i] = items_[i + 1];
        --this->count_;
    }
private:
    T* items_;
};
#endif
