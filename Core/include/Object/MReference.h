// The handle through which every object is held and passed, also across
// libraries.
//
// A handle holds one object id and one reference to that object in the
// reference table: making a handle adds a reference, destroying it removes one,
// and the table destroys the object when the last reference goes. A raw
// object pointer is wrapped once, by its creator, and that first handle takes
// over the reference that registration added:
//
//     MReference<IList<MString>> list(new MListImplVector<MString>);
//     MReference<IConstList<MString>> view = list;  // one more reference
//
// A handle is a plain value and is not synchronised; copies on several threads
// each hold their own reference, and the counting is thread-safe.
#pragma once

#include "Object/CastMemo.h"
#include "Object/Exception.h"
#include "Object/IObject.h"
#include "Object/MReferenceHandler.h"
#include "Object/OID.h"

#include <cerrno>
#include <string>
#include <type_traits>

namespace Core {

template <class T, int N = 1>
class MReference;

// What indexing a list handle yields (defined with the lists, "Container/IList.h").
template <class L, class X>
class ElemRef_Get;

namespace Detail {
// The object type of a list element: X for MReference<X>, the element itself otherwise.
template <class E>
struct ElementObject {
    using Type = E;
};
template <class X, int N>
struct ElementObject<MReference<X, N>> {
    using Type = X;
};
}  // namespace Detail

template <class T, int N>
class MReference {
public:
    using ObjectType = T;

    // The empty handle.
    MReference() = default;

    // Takes over the reference of a new object and records its dynamic type.
    // Raises "NULL object ptr" for a null pointer.
    explicit MReference(T* object) {
        Guarded(33857237, [&] {
            if (object == nullptr) RaiseWithSystemText(28913093, "NULL object ptr", errno);
            id = object->GetReference();
            MReferenceHandler::GetInstance()->SetType(id, typeid(*object));
        });
    }

    // One more reference to the object of objectId; no type check.
    explicit MReference(const OID& objectId) {
        Guarded(29890969, [&] {
            id = objectId;
            if (id.IsValid()) MReferenceHandler::GetInstance()->IncRef(id);
        });
    }

    // A handle of another element type to the same object; no type check
    // (a dereference of the wrong type raises "Bad type, ").
    template <class U, int M>
    MReference(const MReference<U, M>& other) : MReference(other.GetReference()) {}

    MReference(const MReference& other) {
        Guarded(29378335, [&] {
            id = other.id;
            if (id.IsValid()) MReferenceHandler::GetInstance()->IncRef(id);
        });
    }

    // The element that a list index names, read with the list's Get.
    template <class L>
    MReference(const ElemRef_Get<L, T>& element) {
        Guarded(33310616, [&] {
            MReference read = element.Read();
            id = read.id;
            read.id = OID();  // the reference moves over to this handle
        });
    }

    // Drops the reference. Never raises: a failure of the released object's
    // destructor is logged with the name of T.
    ~MReference() {
        GuardedNoThrow(37651742, [&] {
            if (!id.IsValid()) return;
            try {
                MReferenceHandler::GetInstance()->DecRef(id);
            } catch (const Exception& e) {
                throw Exception(e.Message() + " " + DemangledTypeName(typeid(T)) + " ");
            }
            id = OID();
        });
    }

    // Takes other's object. The argument is copied first and holds its own
    // reference meanwhile, so assigning a handle to itself never lets the
    // count reach zero.
    MReference& operator=(const MReference& other) {
        const MReference argument(other);
        Guarded(40315492, [&] {
            if (id.IsValid()) MReferenceHandler::GetInstance()->DecRef(id);
            id = argument.id;
            if (id.IsValid()) MReferenceHandler::GetInstance()->IncRef(id);
        });
        return *this;
    }

    // Moving hands the reference over without counting, so that containers
    // of handles can move their elements cheaply; other is left empty.
    MReference(MReference&& other) noexcept : id(other.id) { other.id = OID(); }
    MReference& operator=(MReference&& other) {
        if (&other == this) return *this;
        Guarded(40315492, [&] {
            if (id.IsValid()) MReferenceHandler::GetInstance()->DecRef(id);
            id = other.id;
            other.id = OID();
        });
        return *this;
    }

    // The object as a T. Raises "Null reference" for the empty handle, "Bad
    // type, <T>" when the object is no T, and the table's "Can't locate OID: "
    // when the object is gone. The object is looked up on every use; the
    // cast is answered from what this thread found for its kind of object.
    T* operator->() const {
        return Guarded(41917551, [&]() -> T* {
            if (!id.IsValid()) RaiseWithSystemText(47890663, "Null reference", errno);
            IObject* object = MReferenceHandler::GetInstance()->GetObject(id);
            if constexpr (std::is_same_v<T, IObject>) {
                return object;
            } else {
                T* typed = CastObject<T>(object);
                if (typed == nullptr)
                    RaiseWithSystemText(97026219, std::string("Bad type, ") + DemangledTypeName(typeid(T)), errno);
                return typed;
            }
        });
    }
    T& operator*() const { return *operator->(); }

    // The object without type check; raises "Null reference" for the empty handle.
    IObject* GetObject() const {
        return Guarded(93454690, [&] {
            if (!id.IsValid()) RaiseWithSystemText(32632338, "Null reference", errno);
            return MReferenceHandler::GetInstance()->GetObject(id);
        });
    }

    bool IsValid() const { return id.IsValid(); }
    // The id, without adding a reference.
    OID GetReference() const { return id; }

    // The same object; an empty handle equals nothing, not even another empty one.
    bool operator==(const MReference& other) const {
        if (!IsValid() || !other.IsValid()) return false;
        return static_cast<const IObject&>(**this) == static_cast<const IObject&>(*other);
    }
    bool operator!=(const MReference& other) const { return !(*this == other); }
    // Ordered by the names of the objects; an empty handle raises "Null reference".
    bool operator<(const MReference& other) const { return *GetObject() < *other.GetObject(); }

    // For list handles: the element at index, read when it is used.
    template <class L = T>
    auto operator[](int index) const -> ElemRef_Get<L, typename Detail::ElementObject<typename L::ElementType>::Type> {
        using Element = ElemRef_Get<L, typename Detail::ElementObject<typename L::ElementType>::Type>;
        return Guarded(40558652, [&] { return Element(*this, index); });
    }

private:
    template <class U, int M>
    friend class MReference;

    OID id;
};

}  // namespace Core
