// The tool's list templates: an abstract list, a growable array list and its iterator.
// Counts, capacities and positions are 8-bit.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <new>

template <class T>
class List {
public:
    explicit List(unsigned char capacity) : count_(0), capacity_(capacity) {}
    virtual ~List() {}
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    unsigned char count() const { return count_; }
    unsigned char size() const { return count_; }
    unsigned char capacity() const { return capacity_; }

    virtual T get(unsigned char index) = 0;
    // 0 when the element was appended, -1 when the list cannot take it.
    virtual int add(T element) = 0;
    virtual void sort(int (*compare)(const void*, const void*)) = 0;
    virtual void remove(unsigned char index) = 0;

protected:
    unsigned char count_;
    unsigned char capacity_;
};

template <class T>
class ArrayList : public List<T> {
public:
    // Growth step of a full list.
    static constexpr unsigned char kGrowBy = 4;

    explicit ArrayList(unsigned char capacity = 0) : List<T>(capacity), items_(nullptr) {
        if (capacity > 0) {
            items_ = new (std::nothrow) T[capacity]();
            if (items_ == nullptr) {
                this->capacity_ = 0;
            }
        }
    }
    ~ArrayList() override { delete[] items_; }

    // No bound test: callers keep the index below count().
    T get(unsigned char index) override { return items_[index]; }
    T at(unsigned char index) { return get(index); }

    // Grows a full list by 4 slots. A list whose capacity cannot grow within
    // 8 bits (or whose new array cannot be allocated) refuses the element and
    // stays as it was.
    int add(T element) override {
        if (this->count_ >= this->capacity_) {
            const unsigned int held = this->capacity_;  // a full list holds exactly its capacity
            const unsigned int grown = held + kGrowBy;
            if (grown > 0xFF) {
                return -1;
            }
            T* items = new (std::nothrow) T[grown]();
            if (items == nullptr) {
                return -1;
            }
            for (unsigned int k = 0; k < held; ++k) {
                items[k] = items_[k];
            }
            delete[] items_;
            items_ = items;
            this->capacity_ = static_cast<unsigned char>(grown);
        }
        items_[this->count_] = element;
        ++this->count_;
        return 0;
    }

    void sort(int (*compare)(const void*, const void*)) override {
        if (this->count_ > 1) {
            qsort(items_, this->count_, sizeof(T), compare);
        }
    }

    void remove(unsigned char index) override {
        if (index >= this->count_) {
            return;
        }
        for (unsigned int k = index; k + 1 < this->count_; ++k) {
            items_[k] = items_[k + 1];
        }
        --this->count_;
    }

    // True when an element at a position from first to last (last clamped to
    // count - 1) equals value.
    bool contains(const T& value, unsigned char first, unsigned char last) const {
        if (first >= this->count_ || last < first) {
            return false;
        }
        if (last >= this->count_) {
            last = static_cast<unsigned char>(this->count_ - 1);
        }
        for (unsigned int k = first; k <= last; ++k) {
            if (items_[k] == value) {
                return true;
            }
        }
        return false;
    }

    // Appends unless unique is set and the value is already held. 0, or -1 when
    // the list refused the element.
    int addUnique(const T& value, bool unique) {
        if (unique && this->count_ > 0 && contains(value, 0, static_cast<unsigned char>(this->count_ - 1))) {
            return 0;
        }
        return add(value);
    }

private:
    T* items_;
};

template <class T>
class ArrayListIterator {
public:
    ArrayListIterator(ArrayList<T>* list, unsigned char start = 0) : list_(list), position_(start) {}
    virtual ~ArrayListIterator() {}

    void reset() { position_ = 0; }
    bool atEnd() const { return position_ >= list_->count(); }
    ArrayListIterator& next() {
        ++position_;
        return *this;
    }
    T current() { return list_->get(position_); }
    unsigned char position() const { return position_; }

private:
    ArrayList<T>* list_;
    unsigned char position_;
};

// A new list holding the given values (the id lists of parsers and processors); null when
// it cannot be allocated or filled.
template <class T>
ArrayList<T>* newArrayList(std::initializer_list<T> values) {
    ArrayList<T>* list = new (std::nothrow) ArrayList<T>(static_cast<unsigned char>(values.size()));
    if (!list) return nullptr;
    for (const T& v : values) {
        if (list->add(v) != 0) {
            delete list;
            return nullptr;
        }
    }
    return list;
}

// Deletes every element of an owning list, leaving the list (and its count) to its owner.
template <class T>
void deleteElements(ArrayList<T*>& list) {
    for (unsigned int k = 0; k < list.count(); ++k) {
        delete list.get(static_cast<unsigned char>(k));
    }
}

// Deletes every element of an owning list, then the list; null is allowed.
template <class T>
void deleteAll(ArrayList<T*>* list) {
    if (list == nullptr) return;
    deleteElements(*list);
    delete list;
}

// A new owning list holding copyOf(element) for every element, in order: null for a null list,
// or when memory runs out (nothing is left behind then). copyOf answers a new element or null.
template <class T, class Copy>
ArrayList<T*>* cloneAll(ArrayList<T*>* from, Copy copyOf) {
    if (from == nullptr) return nullptr;
    ArrayList<T*>* list = new (std::nothrow) ArrayList<T*>(from->count());
    if (list == nullptr) return nullptr;
    for (unsigned int k = 0; k < from->count(); ++k) {
        T* copy = copyOf(from->get(static_cast<unsigned char>(k)));
        if (copy == nullptr || list->add(copy) != 0) {
            delete copy;
            deleteAll(list);
            return nullptr;
        }
    }
    return list;
}

// The same with copies made by the element's copy constructor.
template <class T>
ArrayList<T*>* cloneAll(ArrayList<T*>* from) {
    return cloneAll(from, [](T* element) { return new (std::nothrow) T(*element); });
}
