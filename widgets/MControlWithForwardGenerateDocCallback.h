#pragma once

#include "core/MEvent.h"
#include "core/MEventParams.h"
#include "richtext/MControlContent.h"

class MDocumentationContext;

// A control that lets its owner take part in documentation runs through two events, both run at
// once with the control as sender: OnPrepareGenerateDoc after the control prepared itself, and
// OnForwardGenerateDoc with the run's context, where the owner documents windows of its own.
// GUI thread.
template <class Base>
class MControlWithForwardGenerateDocCallback : public Base {
public:
  // A content control starts with an empty content.
  MControlWithForwardGenerateDocCallback(MControl* parent, MString const& id) : Base(parent, id) {}

  void PrepareGenerateDoc() override {
    Base::PrepareGenerateDoc();
    OnPrepareGenerateDoc.ExecuteImmediately(MOnNotifyParams(this));
  }
  void ForwardGenerateDoc(MDocumentationContext& context) override {
    OnForwardGenerateDoc.ExecuteImmediately(MOnItemParams<MDocumentationContext*>(this, &context));
  }

  MEvent<MOnNotifyParams, MHandlerNoAdditionals> OnPrepareGenerateDoc;
  MEvent<MOnItemParams<MDocumentationContext*>, MHandlerNoAdditionals> OnForwardGenerateDoc;
};

extern template class MControlWithForwardGenerateDocCallback<MControl>;
extern template class MControlWithForwardGenerateDocCallback<MControlContent>;
