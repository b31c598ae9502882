// SpClass::Save through the data context's settings store.
#include "src/data/SpClass.h"

#include "src/data/AesEncryptUtil.h"
#include "src/data/DataLog.h"
#include "src/data/IDataContext.h"

namespace Qel {

// Turns a record into encrypted JSON and hands it to the installed settings store; with none
// installed, it logs the key and leaves the record unsaved.
void SpClass::Save() const {
    auto* context = DataContext::Get();
    if (!context) {
        DataLog::Error("cannot save " + GetKey() + ": no settings store installed");
        return;
    }
    context->StoreSetting(GetKey(), AesEncryptUtil::Encrypt(ToJsonText(), AesEncryptUtil::Key));
}

}  // namespace Qel
