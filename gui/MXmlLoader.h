#pragma once

#include <memory>
#include <tuple>
#include <type_traits>

#include "core/MList.h"
#include "core/MString.h"
#include "gui/MControl.h"
#include "gui/MLayout.h"
#include "gui/MValue.h"

// The registry of XML keywords: element names that build controls and layouts (32 buckets by
// MString::GetHashCode AND 31) and value types (8 buckets, AND 7). Each bucket is kept sorted
// without regard to case (a keyword registered twice keeps both entries); lookups bisect it.
// The creators are owned by the registry. The one instance, MControl::XmlLoader, is made empty
// before main and filled on first use (Initialize; not synchronised: GUI thread only).
class MControl::MXmlLoader {
public:
  // Builds a control or a layout from its element: parent control, element and whether the new
  // control joins the parent's last layout.
  class Creator {
  public:
    explicit Creator(char const* keyword) : Keyword(keyword) {}
    virtual ~Creator() = default;
    virtual void Create(MControl& parent, MXmlItem& item, char addToLayout) = 0;
    MString Keyword;
  };

  // Builds a value from its element; the caller owns it.
  class ValueCreator {
  public:
    explicit ValueCreator(char const* keyword) : Keyword(keyword) {}
    virtual ~ValueCreator() = default;
    virtual MValue* Create(MXmlItem& item) = 0;
    MString Keyword;
  };

  // A control made as a child of the parent with an empty name and the fixed arguments of its
  // keyword, reading its element; with the flag set and unless it became the parent's
  // client-layout child, it joins the parent's last layout, which then reads the element too.
  template <class T, class... Args>
  class Control : public Creator {
  public:
    explicit Control(char const* keyword, Args const&... args) : Creator(keyword), args_(args...) {}
    void Create(MControl& parent, MXmlItem& item, char addToLayout) override {
      // The parent owns it from here.
      T* control = std::apply([&parent](Args const&... args) { return new T(&parent, MString(), args...); }, args_);
      control->LoadDefinition(item);
      if (addToLayout && parent.ClientLayoutControl != control && parent.Layouts.GetCount() > 0) {
        MLayout* layout = parent.Layouts[parent.Layouts.GetCount() - 1];
        layout->Add(control);
        layout->LoadControlDefinition(*control, item);
      }
    }

  private:
    std::tuple<Args...> args_;
  };

  // A layout made on the parent (becoming its last layout), reading its element; the element's
  // children become children of the parent, added to this layout.
  template <class T>
  class Layout : public Creator {
  public:
    using Creator::Creator;
    void Create(MControl& parent, MXmlItem& item, char) override {
      T* layout = new T(&parent);  // the parent's layout list owns it
      layout->LoadDefinition(item);
      parent.LoadDefinitionSubcontrols(item, 1);
    }
  };

  template <class T>
  class Value : public ValueCreator {
  public:
    using ValueCreator::ValueCreator;
    MValue* Create(MXmlItem& item) override {
      auto value = std::make_unique<T>();
      value->LoadDefinition(item);
      return value.release();
    }
  };

  static constexpr int CreatorBuckets = 32;
  static constexpr int ValueBuckets = 8;

  constexpr MXmlLoader() = default;
  MXmlLoader(MXmlLoader const&) = delete;
  MXmlLoader& operator=(MXmlLoader const&) = delete;

  // Fills the tables once: the layouts, the plain container "control", then the vocabulary.
  void Initialize();
  // The registration of every other control and value keyword, which the folder that sees their
  // classes installs at start-up; run by Initialize, or at once when the tables are filled.
  using Vocabulary = void (*)(MXmlLoader& loader);
  void SetVocabulary(Vocabulary vocabulary);
  // The creator of the element's name, or null.
  Creator* GetCreator(MXmlItem& item);
  Creator* GetCreator(MString const& name);
  // A new value of the element's "type" (required), or null for an unknown type.
  MValue* CreateValue(MXmlItem& item);

  template <class T>
  void RegisterLayout(char const* keyword) {
    AddCreator(new Layout<T>(keyword));
  }
  // The control is made with the arguments given after the keyword.
  template <class T, class... Args>
  void RegisterControl(char const* keyword, Args const&... args) {
    AddCreator(new Control<T, Args...>(keyword, args...));
  }
  template <class T>
  void RegisterValue(char const* keyword) {
    static_assert(std::is_base_of_v<MValue, T>, "values derive from MValue");
    AddValueCreator(new Value<T>(keyword));
  }

  int GetCreatorCount() const { return creatorCount_; }
  int GetValueCreatorCount() const { return valueCount_; }
  MList<Creator, MItemType::OwnedPointer> const& GetCreatorBucket(int index) const {
    return creators_[index & (CreatorBuckets - 1)];
  }
  MList<ValueCreator, MItemType::OwnedPointer> const& GetValueBucket(int index) const {
    return values_[index & (ValueBuckets - 1)];
  }

private:
  void AddCreator(Creator* creator);
  void AddValueCreator(ValueCreator* creator);

  MList<Creator, MItemType::OwnedPointer> creators_[CreatorBuckets];
  int creatorCount_ = 0;
  MList<ValueCreator, MItemType::OwnedPointer> values_[ValueBuckets];
  int valueCount_ = 0;
  bool initialized_ = false;
  Vocabulary vocabulary_ = nullptr;
};

// A plain control with no behaviour of its own, the keyword "control": sized by its style at
// construction.
class MControlContainer : public MControl {
public:
  MControlContainer(MControl* parent, MString const& name);
};
