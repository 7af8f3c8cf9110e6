/*
 * Runs the runtime through its public calls, using two C++ classes: Bird derives from Animal,
 * overrides legs, and inherits speak: and the _friend variable. Messages find these methods by
 * selector, not by C++ name, and the tests check the values, reference counts or stop messages
 * that come back. Registered classes are shared by the tests in a process and changes to them
 * last, so a hook on legs goes on a newly allocated subclass or is taken off Animal again
 * afterwards.
 */
#include "platform/objc/Runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace objc;

namespace {

// Destructor runs of Animal and its subclasses; compare against an earlier reading, since other
// tests add to it.
int g_deaths = 0;

class Animal : public NSObject {
    OBJC_CLASS_DECLARE(Animal)
public:
    ~Animal() override { ++g_deaths; }
    long legs() { return 4; }
    long speak(long times) { return times * 10; }
    Strong<NSObject> friendObject() { return friend_; }
    Strong<NSObject> friend_;
};

class Bird : public Animal {
    OBJC_CLASS_DECLARE(Bird)
public:
    long legs2() { return 2; }
};

long animalCount(Object*, SEL) { return 7; }

void Animal::registerMethods(ClassBuilder<Animal>& b) {
    b.method<&Animal::legs>("legs");
    b.method<&Animal::speak>("speak:");
    b.method<&Animal::friendObject>("friend");
    b.classMethod("count", &animalCount);
    b.ivar("_friend", &Animal::friend_);
}
// Registered under Animal's selector, so a message to a Bird gives 2 although the C++ methods have
// different names.
void Bird::registerMethods(ClassBuilder<Bird>& b) { b.method<&Bird::legs2>("legs"); }

// Defining a class also registers it during static initialization, so objc_getClass can find it
// before a test calls classObject().
OBJC_CLASS_DEFINE(Animal, NSObject)
OBJC_CLASS_DEFINE(Bird, Animal)

long alwaysNine(Object*, SEL) { return 9; }
// Must be set before hookedLegs runs, because callImp stops the program on an empty
// implementation.
IMP g_previousLegs;
long hookedLegs(Object* self, SEL cmd) { return callImp<long>(g_previousLegs, self, cmd) + 100; }

} // namespace

TEST(Runtime, ClassesAndMetaclasses) {
    Class* animal = objc_getClass("Animal");
    ASSERT_EQ(animal, Animal::classObject());
    EXPECT_EQ(objc_getClass("NoSuchClass"), nullptr);
    EXPECT_TRUE(class_isMetaClass(object_getClass(animal)));
    EXPECT_EQ(class_getSuperclass(objc_getClass("Bird")), animal);
    auto bird = make<Bird>();
    EXPECT_EQ(object_getClass(bird.get()), objc_getClass("Bird"));
    EXPECT_EQ(send<long>(bird, "legs"_sel), 2);
    EXPECT_EQ(send<long>(make<Animal>(), "legs"_sel), 4);
    EXPECT_EQ(send<long>(bird, "speak:"_sel, 3L), 30);
    // Class-level methods live on the metaclass and are inherited by subclasses' metaclasses.
    EXPECT_EQ(send<long>(static_cast<Object*>(objc_getClass("Bird")), "count"_sel), 7);
    EXPECT_FALSE(respondsToSelector(bird.get(), sel("count")));
    // Class objects answer the root class's instance methods.
    EXPECT_TRUE(respondsToSelector(animal, sel("init")));
    // Messages to null give zero.
    EXPECT_EQ(send<long>(static_cast<Object*>(nullptr), "legs"_sel), 0);
}

TEST(Runtime, AddMethodRefusesOwnAcceptsInherited) {
    Class* bird = Bird::classObject();
    EXPECT_FALSE(class_addMethod(bird, sel("legs"), imp(&alwaysNine), "q@:"));
    EXPECT_EQ(send<long>(make<Bird>(), "legs"_sel), 2);
    // speak: is only inherited here, so Bird gains its own: 3 gives -3 on Bird and still 30 on
    // Animal.
    EXPECT_TRUE(class_addMethod(bird, sel("speak:"), imp(+[](Object*, SEL, long t) -> long { return -t; }), "q@:q"));
    EXPECT_EQ(send<long>(make<Bird>(), "speak:"_sel, 3L), -3);
    EXPECT_EQ(send<long>(make<Animal>(), "speak:"_sel, 3L), 30);
}

TEST(Runtime, CacheSeesHookInstalledAfterFirstCall) {
    Class* c = objc_allocateClassPair(Animal::classObject(), "CachedAnimal");
    ASSERT_NE(c, nullptr);
    Strong<Object> o = class_createInstance(c);
    EXPECT_EQ(send<long>(o, "legs"_sel), 4); // cached through the superclass
    // The subclass has already cached Animal's legs, so the change must invalidate that entry or
    // the next send would still give 4.
    IMP old = class_replaceMethod(Animal::classObject(), sel("legs"), imp(&alwaysNine), "q@:");
    EXPECT_EQ(send<long>(o, "legs"_sel), 9);
    // Other tests expect Animal's legs to give 4.
    class_replaceMethod(Animal::classObject(), sel("legs"), old, "q@:");
    EXPECT_EQ(send<long>(o, "legs"_sel), 4);
}

TEST(Runtime, ReplaceInheritedKeepsSuperclassAndHandsBackPrevious) {
    Class* c = objc_allocateClassPair(Animal::classObject(), "HookedAnimal");
    Strong<Object> o = class_createInstance(c);
    // The new class has no legs of its own, so the inherited implementation comes back for the
    // hook to call: 4 + 100 = 104.
    g_previousLegs = class_replaceMethod(c, sel("legs"), imp(&hookedLegs), "q@:");
    EXPECT_EQ(send<long>(o, "legs"_sel), 104);
    EXPECT_EQ(send<long>(make<Animal>(), "legs"_sel), 4);
    // The lookup starts above c and so skips the hook.
    EXPECT_EQ(sendSuper<long>(o, c, "legs"_sel), 4);
}

TEST(Runtime, IvarReadAndReplaceKeepCounts) {
    auto a = make<Animal>();
    auto first = make<NSObject>();
    auto second = make<NSObject>();
    a->friend_ = first;
    EXPECT_EQ(first->refCount.load(), 2u);
    const Ivar* v = class_getInstanceVariable(object_getClass(a.get()), "_friend");
    ASSERT_NE(v, nullptr);
    // Reads the member as a bare pointer, so Strong must keep its object pointer at its start.
    EXPECT_EQ(*reinterpret_cast<Object**>(reinterpret_cast<char*>(a.get()) + ivar_getOffset(v)), first.get());
    EXPECT_EQ(object_getIvarObject(a.get(), "_friend").get(), first.get());
    EXPECT_TRUE(object_setIvarObject(a.get(), "_friend", second.get()));
    EXPECT_EQ(first->refCount.load(), 1u);
    EXPECT_EQ(second->refCount.load(), 2u);
    EXPECT_EQ(a->friend_.get(), second.get());
    EXPECT_FALSE(object_setIvarObject(a.get(), "_missing", second.get()));
    EXPECT_EQ(object_getIvarObject(a.get(), "_missing").get(), nullptr);
    // Subclasses see their superclass's variables.
    EXPECT_NE(class_getInstanceVariable(Bird::classObject(), "_friend"), nullptr);
}

TEST(Runtime, StrongAndWeak) {
    int before = g_deaths;
    Weak<Animal> w;
    {
        Strong<Animal> a = make<Animal>();
        w = a.get();
        Strong<Animal> b = a;
        EXPECT_EQ(a->refCount.load(), 2u);
        // The first Animal now has only a as owner, and the second only b, so both die when the
        // block ends.
        b = make<Animal>(); // assigning releases the old value
        EXPECT_EQ(a->refCount.load(), 1u);
        EXPECT_EQ(w.lock().get(), a.get());
    }
    EXPECT_EQ(g_deaths, before + 2);
    EXPECT_FALSE(w);
    EXPECT_EQ(w.lock().get(), nullptr);
}

TEST(RuntimeDeath, EncodingMismatchStops) {
    auto a = make<Animal>();
    // A plain 3 is an int, encoded i, but speak: takes a long, encoded q; arguments are not
    // widened, so the hashes differ and the send stops.
    EXPECT_DEATH(send<long>(a, "speak:"_sel, 3), "Animal speak:.*wrong types.*q@:q.*q@:i");
    EXPECT_DEATH(send<long>(a, "fly"_sel), "Animal fly.*does not respond");
    // alwaysNine returns long, so its encoding is q@: and the v@: given here is refused at
    // registration.
    EXPECT_DEATH(class_addMethod(Animal::classObject(), sel("swim"), imp(&alwaysNine), "v@:"), "swim.*does not match");
    IMP previous = method_getImplementation(class_getOwnMethod(Animal::classObject(), sel("speak:")));
    EXPECT_DEATH(callImp<long>(previous, a, "speak:"_sel, 3), "Animal speak:.*wrong types.*previous implementation.*q@:i");
    EXPECT_DEATH(callImp<long>(IMP{}, a, "speak:"_sel, 3L), "Animal speak:.*no previous implementation");
}

// Lookups by name run without a lock while other threads register classes; the
// table grows many times over and every class stays findable under its name.
TEST(Runtime, ClassesByNameWhileOthersRegister) {
    std::atomic<bool> done{false};
    std::atomic<long> misses{0};
    std::thread reader([&] {
        while (!done.load()) {
            if (objc_getClass("Animal") != Animal::classObject()) ++misses;
            if (objc_getClass("NoSuchClass")) ++misses;
        }
    });
    std::vector<Class*> made;
    for (int i = 0; i < 3000; ++i) made.push_back(objc_allocateClassPair(Animal::classObject(), "Grown" + std::to_string(i)));
    done = true;
    // The reader must be joined before misses is read and before the locals it captured go away.
    reader.join();
    EXPECT_EQ(misses.load(), 0);
    for (int i = 0; i < 3000; ++i) {
        std::string name = "Grown" + std::to_string(i);
        ASSERT_NE(made[i], nullptr) << name;
        EXPECT_EQ(objc_getClass(name), made[i]) << name;
        EXPECT_STREQ(class_getName(objc_getClass(name)), name.c_str());
    }
    EXPECT_EQ(objc_allocateClassPair(NSObject::classObject(), "Grown7"), nullptr) << "a taken name is refused";
    EXPECT_EQ(objc_getClass(""), nullptr);
    // A prefix of registered names must not match.
    EXPECT_EQ(objc_getClass("Grown"), nullptr);
}
