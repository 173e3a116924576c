/*
 * Enters a new object in the reference table and takes the first count on it.
 */
#include "Object/IObject.h"

#include "Object/Exception.h"
#include "Object/MReferenceHandler.h"


namespace Core {

void InitReference(IObject* object) {
    Guarded(97804854, [&] {
        if (object == nullptr) RaiseWithSystemText(13076961, "Only IObject types allowed", errno);
        MReferenceHandler* table = MReferenceHandler::GetInstance();
        // GetId writes the id into the object with a count of 0, which IncRef then raises to 1. An
        // object that already has a valid id raises an error.
        table->GetId(object);
        table->IncRef(object->id);
    });
}

void LOG(const MString& /*text*/) {}

}  // namespace Core
