// What the test plug-in "tests/ObjectTestPlugin.so" and the test program
// share: an interface that both sides implement, and the plug-in's exports.
#pragma once

#include "Object/IObject.h"

namespace CoreTest {

// An interface known on both sides of the library boundary.
class IProbe : public Core::IObject {
public:
    virtual int Answer() = 0;
};

}  // namespace CoreTest

extern "C" {
// A new object of the plug-in's own class, registered with count 1 and not
// yet wrapped in a handle. Its Answer is 42.
using CreateProbeFunc = Core::IObject* (*)();
// How many objects of the plug-in's class have been destroyed.
using DestroyedProbesFunc = int (*)();
// The Answer of the object of id, reached through a handle made in the plug-in.
using AnswerOfFunc = int (*)(int id);
// The plug-in keeps a handle to the object of id until DropHeld.
using HoldFunc = void (*)(int id);
using DropHeldFunc = void (*)();
}
