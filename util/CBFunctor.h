// Callback functors: a copyable value that holds a plain function, or an object
// and one of its member functions, plus a typed invoker that makes the call.
#pragma once

#include <cstddef>
#include <cstring>

// Stores a callback as plain bytes plus a typed invoker that knows how to read them back. The base
// class holds either a function pointer or an object address with the raw bytes of a member
// pointer, and it alone decides equality. The derived templates add the argument and result types:
// their binders erase the types into the base and pick the matching callFunction or callMember,
// which invoke later runs to restore the types and make the call. The object is held by bare
// address, so it must outlive the calls made through the functor.
class CBFunctor {
public:
    typedef void (*PlainFunction)();
    // Room for a member-function pointer of this platform.
    static constexpr std::size_t kMemberSize = 2 * sizeof(void*);

    CBFunctor() : callee_(nullptr), function_(nullptr) { memset(member_, 0, sizeof member_); }
    // The callee picks the kind: when it is set, the function is ignored; when it is null, the
    // member bytes are ignored. A member bound to a null object therefore compares equal to an
    // empty functor.
    CBFunctor(void* callee, PlainFunction function, const void* member, std::size_t memberSize)
        : callee_(callee), function_(nullptr) {
        // Equality compares the whole array, so the bytes past a shorter member pointer must be
        // zero and not leftovers. With 8-byte pointers the array has 16 bytes, and an 8-byte
        // member pointer leaves 8 of them to this memset.
        memset(member_, 0, sizeof member_);
        if (callee != nullptr) {
            if (memberSize > kMemberSize) {
                memberSize = kMemberSize;
            }
            if (member != nullptr) {
                memcpy(member_, member, memberSize);
            }
        } else {
            function_ = function;
        }
    }

    void* getCallee() const { return callee_; }
    PlainFunction getFunction() const { return function_; }
    // Points into this functor, so it is valid only as long as the functor itself.
    const void* getMemberPointer() const { return member_; }

    // Plain functors: equal when both have no callee and the same function.
    // Member functors: the same callee and the same member, byte for byte.
    friend bool operator==(const CBFunctor& a, const CBFunctor& b) {
        // The invoker belongs to the derived templates and takes no part here: functors of
        // different signatures can compare equal.
        if (a.callee_ == nullptr) {
            return b.callee_ == nullptr && a.function_ == b.function_;
        }
        return b.callee_ == a.callee_ && memcmp(a.member_, b.member_, kMemberSize) == 0;
    }
    friend bool operator!=(const CBFunctor& a, const CBFunctor& b) { return !(a == b); }

    // True for the default-constructed functor (an empty table slot).
    bool isEmpty() const { return *this == CBFunctor(); }

protected:
    void* callee_;
    PlainFunction function_;
    unsigned char member_[kMemberSize];
};

// One argument of type P1, result R.
template <class P1, class R>
class CBFunctor1wRet : public CBFunctor {
public:
    typedef R (*Invoker)(const CBFunctor&, P1);

    CBFunctor1wRet() : invoker_(nullptr) {}
    CBFunctor1wRet(Invoker invoker, void* callee, PlainFunction function, const void* member, std::size_t memberSize)
        : CBFunctor(callee, function, member, memberSize), invoker_(invoker) {}

    // A default-constructed functor has a null invoker, so callers must test isEmpty before they
    // call.
    R invoke(P1 p1) const { return invoker_(*this, p1); }
    R operator()(P1 p1) const { return invoker_(*this, p1); }

    static CBFunctor1wRet bindFunction(R (*function)(P1)) {
        return CBFunctor1wRet(&callFunction, nullptr, reinterpret_cast<PlainFunction>(function), nullptr, 0);
    }
    template <class C, class Obj>
    static CBFunctor1wRet bindMember(Obj* object, R (C::*member)(P1)) {
        static_assert(sizeof member <= kMemberSize, "member pointer too large");
        // The conversion to C* must come before the one to void*, because callMember casts the
        // address straight back to C*. If C is a second base lying 8 bytes into Obj, an object at
        // 0x1000 is stored as 0x1008; storing 0x1000 would run the member on the wrong address.
        C* callee = object;
        return CBFunctor1wRet(&callMember<C, R (C::*)(P1)>, static_cast<void*>(callee), nullptr, &member,
                              sizeof member);
    }
    template <class C, class Obj>
    static CBFunctor1wRet bindMember(Obj* object, R (C::*member)(P1) const) {
        // The callee is kept as a non-const pointer, so even a const member function needs a
        // non-const object here.
        C* callee = object;
        return CBFunctor1wRet(&callMember<C, R (C::*)(P1) const>, static_cast<void*>(callee), nullptr, &member,
                              sizeof member);
    }

private:
    static R callFunction(const CBFunctor& f, P1 p1) { return reinterpret_cast<R (*)(P1)>(f.getFunction())(p1); }
    template <class C, class M>
    static R callMember(const CBFunctor& f, P1 p1) {
        M member;
        // The bytes are copied out because the array is a plain byte buffer with no alignment
        // promise for a member pointer. M is the very type bindMember copied in, so the size
        // matches.
        memcpy(&member, f.getMemberPointer(), sizeof member);
        return (static_cast<C*>(f.getCallee())->*member)(p1);
    }

    // Lives outside the base, so copying the functor into a plain CBFunctor keeps its identity for
    // comparison but loses the ability to call it.
    Invoker invoker_;
};

// Two arguments of types P1 and P2, result R.
template <class P1, class P2, class R>
class CBFunctor2wRet : public CBFunctor {
public:
    typedef R (*Invoker)(const CBFunctor&, P1, P2);

    CBFunctor2wRet() : invoker_(nullptr) {}
    CBFunctor2wRet(Invoker invoker, void* callee, PlainFunction function, const void* member, std::size_t memberSize)
        : CBFunctor(callee, function, member, memberSize), invoker_(invoker) {}

    R invoke(P1 p1, P2 p2) const { return invoker_(*this, p1, p2); }
    R operator()(P1 p1, P2 p2) const { return invoker_(*this, p1, p2); }

    static CBFunctor2wRet bindFunction(R (*function)(P1, P2)) {
        return CBFunctor2wRet(&callFunction, nullptr, reinterpret_cast<PlainFunction>(function), nullptr, 0);
    }
    template <class C, class Obj>
    static CBFunctor2wRet bindMember(Obj* object, R (C::*member)(P1, P2)) {
        static_assert(sizeof member <= kMemberSize, "member pointer too large");
        // Adjusts the address to the C part of the object before the type is erased, as in the
        // one-argument form.
        C* callee = object;
        return CBFunctor2wRet(&callMember<C, R (C::*)(P1, P2)>, static_cast<void*>(callee), nullptr, &member,
                              sizeof member);
    }
    template <class C, class Obj>
    static CBFunctor2wRet bindMember(Obj* object, R (C::*member)(P1, P2) const) {
        C* callee = object;
        return CBFunctor2wRet(&callMember<C, R (C::*)(P1, P2) const>, static_cast<void*>(callee), nullptr, &member,
                              sizeof member);
    }

private:
    static R callFunction(const CBFunctor& f, P1 p1, P2 p2) {
        return reinterpret_cast<R (*)(P1, P2)>(f.getFunction())(p1, p2);
    }
    template <class C, class M>
    static R callMember(const CBFunctor& f, P1 p1, P2 p2) {
        M member;
        // Restores the member pointer that bindMember stored; callMember is instantiated with the
        // same C and M, which keeps the two in step.
        memcpy(&member, f.getMemberPointer(), sizeof member);
        return (static_cast<C*>(f.getCallee())->*member)(p1, p2);
    }

    Invoker invoker_;
};

// Free forms of the binders, for callers that let the types be deduced.
template <class P1, class R>
CBFunctor1wRet<P1, R> bindFunction(R (*function)(P1)) {
    return CBFunctor1wRet<P1, R>::bindFunction(function);
}
// Overload resolution picks this form or the one above by the number of parameters of the function
// passed.
template <class P1, class P2, class R>
CBFunctor2wRet<P1, P2, R> bindFunction(R (*function)(P1, P2)) {
    return CBFunctor2wRet<P1, P2, R>::bindFunction(function);
}
// Deduces only from non-const member functions; a const one has to be bound through the class's
// own static bindMember.
template <class C, class Obj, class P1, class R>
CBFunctor1wRet<P1, R> bindMember(Obj* object, R (C::*member)(P1)) {
    return CBFunctor1wRet<P1, R>::bindMember(object, member);
}
template <class C, class Obj, class P1, class P2, class R>
CBFunctor2wRet<P1, P2, R> bindMember(Obj* object, R (C::*member)(P1, P2)) {
    return CBFunctor2wRet<P1, P2, R>::bindMember(object, member);
}
