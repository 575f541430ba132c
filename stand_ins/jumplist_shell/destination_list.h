// CLSID_DestinationList: builds one application's jump list in a
// transaction (BeginList, then CommitList or AbortList) and publishes the
// user tasks to the store that tests read (jumplist_shell/records.h).
#ifndef STAND_INS_JUMPLIST_SHELL_DESTINATION_LIST_H_
#define STAND_INS_JUMPLIST_SHELL_DESTINATION_LIST_H_

#include <windows.h>
#include <shobjidl.h>

#include <string>
#include <vector>

#include "counted_object.h"

namespace jumplist_shell {

class DestinationList : public ICustomDestinationList, private CountedObject {
 public:
  // A new destination list with one reference owned by the caller.
  static DestinationList* Create();

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return AddRefCounted(); }
  ULONG STDMETHODCALLTYPE Release() override { return ReleaseCounted(); }

  // ICustomDestinationList
  HRESULT STDMETHODCALLTYPE SetAppID(LPCWSTR app_id) override;
  HRESULT STDMETHODCALLTYPE BeginList(UINT* min_slots, REFIID iid, void** removed) override;
  HRESULT STDMETHODCALLTYPE AppendCategory(LPCWSTR category, IObjectArray* items) override;
  HRESULT STDMETHODCALLTYPE AppendKnownCategory(KNOWNDESTCATEGORY category) override;
  HRESULT STDMETHODCALLTYPE AddUserTasks(IObjectArray* tasks) override;
  HRESULT STDMETHODCALLTYPE CommitList() override;
  HRESULT STDMETHODCALLTYPE GetRemovedDestinations(REFIID iid, void** removed) override;
  HRESULT STDMETHODCALLTYPE DeleteList(LPCWSTR app_id) override;
  HRESULT STDMETHODCALLTYPE AbortList() override;

 private:
  DestinationList() : CountedObject(ObjectClass::kDestinationList) {}
  // An open list is abandoned with its object.
  void ReleaseContents() override;

  // SetAppID's id, else the process's explicit AppUserModelID, else the id
  // derived from its executable.
  std::wstring EffectiveAppId() const;

  std::wstring app_id_;
  bool list_open_ = false;
  std::wstring open_list_app_id_;
  std::vector<PublishedTask> pending_tasks_;
};

}  // namespace jumplist_shell

#endif  // STAND_INS_JUMPLIST_SHELL_DESTINATION_LIST_H_
