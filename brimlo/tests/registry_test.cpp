// The codec registry: registration rules, lookup by id and by value, and
// records written through an application codec.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "adapters/big_int_adapter.h"
#include "adapters/builtin_adapters.h"
#include "brimlo/adapters/date_time_adapter.h"
#include "brimlo/adapters/date_time_with_timezone_adapter.h"
#include "brimlo/binary/binary_reader_impl.h"
#include "brimlo/binary/binary_writer_impl.h"
#include "brimlo/registry/type_registry.h"
#include "brimlo/util/errors.h"
#include "encoding_test_support.h"

namespace brimlo {
namespace {

using testing::hex;
using testing::LabelledPoint;
using testing::Point;
using testing::PointAdapter;
using testing::toHex;

// Tells whether the entry holds a codec of class T. A missing entry gives false, so a failed
// lookup shows up as a failed expectation and not as a crash.
template <class T>
bool adapterIs(const ResolvedAdapter* entry) {
  return entry != nullptr && dynamic_cast<const T*>(entry->adapter.get()) != nullptr;
}

// Returns the message of the refusal, or "no error" if the codec was accepted. An accepted codec
// stays in the registry, which the caller has to count in when it looks at the entries afterwards.
std::string registrationError(TypeRegistryImpl& registry, int typeId) {
  try {
    registry.registerAdapter<Point>(std::make_shared<PointAdapter>(typeId));
  } catch (const BrimloError& e) {
    return e.message();
  }
  return "no error";
}

// Application ids run from 0 to 223 and are stored 32 higher, which fills 32 to 255 and leaves the
// ids below 32 to internal codecs.
TEST(TypeRegistry, ApplicationIdsOutsideTheRangeOrTakenAreRefused) {
  TypeRegistryImpl registry;
  registry.registerAdapter<Point>(std::make_shared<PointAdapter>(0));
  EXPECT_EQ(registrationError(registry, 224), "TypeId 224 not allowed.");
  EXPECT_EQ(registrationError(registry, -1), "TypeId -1 not allowed.");
  EXPECT_EQ(registrationError(registry, 0), "There is already a TypeAdapter for typeId 0.");
  EXPECT_EQ(registrationError(registry, 223), "no error");

  // The refused registrations changed nothing.
  EXPECT_EQ(registry.findAdapterForTypeId(32)->adapter->typeId(), 0);
  // The codec still reports its own id 223; only the key it is filed under is shifted, 223 + 32 =
  // 255.
  EXPECT_EQ(registry.findAdapterForTypeId(255)->adapter->typeId(), 223);
  for (int id = 0; id < 256; ++id) {
    if (id != 32 && id != 255) {
      EXPECT_EQ(registry.findAdapterForTypeId(id), nullptr) << id;
    }
  }
  // A lookup outside 0 to 255 finds nothing and does not throw.
  EXPECT_EQ(registry.findAdapterForTypeId(-1), nullptr);
  EXPECT_EQ(registry.findAdapterForTypeId(256), nullptr);
}

TEST(TypeRegistry, IsAdapterRegisteredUsesTheApplicationId) {
  TypeRegistryImpl registry;
  EXPECT_FALSE(registry.isAdapterRegistered(3));
  registry.registerAdapter<Point>(std::make_shared<PointAdapter>(3));
  EXPECT_TRUE(registry.isAdapterRegistered(3));
  // The entry's typeId is the shifted one, 3 + 32 = 35, while isAdapterRegistered above takes the
  // plain 3.
  EXPECT_EQ(registry.findAdapterForTypeId(35)->typeId, 35);
  // Unlike the lookup by stored id, this query throws for an id that an application could not have
  // registered.
  EXPECT_THROW(registry.isAdapterRegistered(224), BrimloError);
  EXPECT_THROW(registry.isAdapterRegistered(-1), BrimloError);
}

TEST(TypeRegistry, BuiltinCodecsAreRegisteredInOrderAndChosenByExactType) {
  TypeRegistryImpl registry;
  registerBuiltinAdapters(registry);
  EXPECT_TRUE(adapterIs<DateTimeWithTimezoneAdapter>(registry.findAdapterForTypeId(18)));
  EXPECT_TRUE(adapterIs<DateTimeAdapter>(registry.findAdapterForTypeId(16)));
  EXPECT_TRUE(adapterIs<BigIntAdapter>(registry.findAdapterForTypeId(17)));

  // A DateTimeWithoutTZ also is a DateTime (the id 18 entry comes first), but
  // its exact type wins.
  EXPECT_EQ(registry.findAdapterForValue(Value(DateTime::now()))->typeId, 18);
  EXPECT_EQ(registry.findAdapterForValue(Value(DateTimeWithoutTZ(DateTime::now())))->typeId, 16);
  EXPECT_EQ(registry.findAdapterForValue(Value(BigInt(3)))->typeId, 17);
  // No builtin codec accepts a Point, and the lookup reports that with null.
  EXPECT_EQ(registry.findAdapterForValue(Value(std::make_shared<Point>(1, 2))), nullptr);
  // The builtin ids 16 to 18 do not block the same application ids, since application id 16 is
  // looked up as 48.
  for (int appId = 0; appId <= 223; ++appId) EXPECT_FALSE(registry.isAdapterRegistered(appId));
}

TEST(TypeRegistry, SubtypeFallsBackToTheFirstSupertypeCodec) {
  TypeRegistryImpl registry;
  registry.registerAdapter<Point>(std::make_shared<PointAdapter>(1));
  registry.registerAdapter<Point>(std::make_shared<PointAdapter>(2));
  const Value labelled(std::make_shared<LabelledPoint>(1, 2));
  // Neither codec names LabelledPoint exactly, so the earlier of the two that accept it wins: 1 +
  // 32 = 33.
  EXPECT_EQ(registry.findAdapterForValue(labelled)->typeId, 33);

  registry.registerAdapter<LabelledPoint>(std::make_shared<PointAdapter>(3));
  // The exact type wins although it was registered last.
  EXPECT_EQ(registry.findAdapterForValue(labelled)->typeId, 35);
  // A plain Point is no LabelledPoint, so the new codec does not affect it.
  EXPECT_EQ(registry.findAdapterForValue(Value(std::make_shared<Point>(1, 2)))->typeId, 33);
}

TEST(TypeRegistry, AValueTypeWithATestOfItsOwnIsAskedInItsTurn) {
  // Its answer depends on the record's content, not only on its type: the
  // lookup must not remember a codec per record type.
  const auto evenX = [](const Value& v) {
    // The lookup also passes values that are no Point, for which recordAs gives null; the check
    // must precede the access to x.
    auto point = v.recordAs<Point>();
    return point != nullptr && point->x % 2 == 0;
  };
  for (const bool ownTestFirst : {true, false}) {
    TypeRegistryImpl registry;
    registerBuiltinAdapters(registry);
    if (!ownTestFirst) registry.registerAdapter<LabelledPoint>(std::make_shared<PointAdapter>(1));
    // The id of this codec is 34 in both rounds. What changes is whether the LabelledPoint codec
    // (33) stands before it or is absent.
    registry.registerAdapter(std::make_shared<PointAdapter>(2), ValueType{"EvenPoint", evenX, evenX});
    registry.registerAdapter<Point>(std::make_shared<PointAdapter>(3));
    SCOPED_TRACE(ownTestFirst);
    // The even test stands before the Point codec and is asked first, so x = 2 gives 34. With x =
    // 1 it declines, and the same record type goes on to 35.
    EXPECT_EQ(registry.findAdapterForValue(Value(std::make_shared<Point>(2, 0)))->typeId, 34);
    EXPECT_EQ(registry.findAdapterForValue(Value(std::make_shared<Point>(1, 0)))->typeId, 35);
    EXPECT_EQ(registry.findAdapterForValue(Value(std::make_shared<LabelledPoint>(2, 0)))->typeId,
              ownTestFirst ? 34 : 33);
  }
}

TEST(TypeRegistry, InternalRegistrationReplacesTheEntryWhereItStood) {
  TypeRegistryImpl registry;
  // The second argument marks an internal registration: the id is kept as it is, so 20 stays 20
  // and is not raised to 52.
  registry.registerAdapter<Point>(std::make_shared<PointAdapter>(20), true);
  registry.registerAdapter<Point>(std::make_shared<PointAdapter>(21), true);
  const Value point(std::make_shared<Point>(1, 2));
  EXPECT_EQ(registry.findAdapterForValue(point)->typeId, 20);

  auto replacement = std::make_shared<PointAdapter>(20);
  // Internal registration accepts an id that is taken, where an application registration would be
  // refused. The accepted type changes along with the codec.
  registry.registerAdapter<LabelledPoint>(replacement, true);
  EXPECT_EQ(registry.findAdapterForTypeId(20)->adapter, replacement);
  // Id 20 now takes only LabelledPoints; a Point falls through to id 21.
  EXPECT_EQ(registry.findAdapterForValue(point)->typeId, 21);
  EXPECT_EQ(registry.findAdapterForValue(Value(std::make_shared<LabelledPoint>(1, 2)))->typeId, 20);
}

TEST(TypeRegistry, UniversalTypeRegistrationWarnsAndGoesOn) {
  TypeRegistryImpl registry;
  ::testing::internal::CaptureStdout();
  // Value covers every kind of content, so this codec also matches the Point below, under 9 + 32 =
  // 41.
  registry.registerAdapter<Value>(std::make_shared<PointAdapter>(9));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Registering type adapters for dynamic type is must be avoided, otherwise all the write requests to "
            "Brimlo will be handled by given adapter. Please explicitly provide adapter type on registerAdapter "
            "method to avoid this kind of issues. For example if you want to register MyTypeAdapter for MyType "
            "class you can call like this: registerAdapter<MyType>(MyTypeAdapter())\n");
  EXPECT_TRUE(registry.isAdapterRegistered(9));
  EXPECT_EQ(registry.findAdapterForValue(Value(std::make_shared<Point>(1, 2)))->typeId, 41);

  ::testing::internal::CaptureStdout();
  EXPECT_THROW(registry.registerAdapter<Value>(std::make_shared<PointAdapter>(300)), BrimloError);
  // The warning is printed even though id 300 is then refused, so it comes before the range check.
  EXPECT_FALSE(::testing::internal::GetCapturedStdout().empty());
}

TEST(TypeRegistry, RecordsTravelUnderTheirCodecIdPlus32) {
  TypeRegistryImpl registry;
  registry.registerAdapter<Point>(std::make_shared<PointAdapter>(0));
  BinaryWriterImpl writer(registry);
  writer.write(Value(ValueList{Value(std::make_shared<Point>(1, -2))}));
  // One list holding one record: 0A opens the list, 01 00 00 00 is its count, and 20 is the codec
  // id 0 + 32. Each coordinate follows as 01 and a little-endian double, 1.0 ending in F0 3F and
  // -2.0 in 00 C0.
  const std::string expected = "0A 01 00 00 00 20 01 00 00 00 00 00 00 F0 3F 01 00 00 00 00 00 00 00 C0";
  EXPECT_EQ(toHex(writer.toBytes()), expected);

  const auto bytes = hex(expected);
  BinaryReaderImpl reader(bytes.data(), bytes.size(), registry);
  const auto point = reader.read().asList().at(0).recordAs<Point>();
  // Stops the test here if the record came back as another type, because the next lines
  // dereference the pointer.
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->x, 1);
  EXPECT_EQ(point->y, -2);
}

TEST(TypeRegistry, ResetForgetsEveryCodec) {
  TypeRegistryImpl registry;
  registerBuiltinAdapters(registry);
  registry.registerAdapter<Point>(std::make_shared<PointAdapter>(0));
  // Clears builtin and application codecs alike; a registry to be used again needs
  // registerBuiltinAdapters once more.
  registry.resetAdapters();
  EXPECT_EQ(registry.findAdapterForTypeId(18), nullptr);
  EXPECT_EQ(registry.findAdapterForValue(Value(std::make_shared<Point>(1, 2))), nullptr);
  EXPECT_FALSE(registry.isAdapterRegistered(0));
}

}  // namespace
}  // namespace brimlo
